// AIFF and AIFF-C files as the object sees them: the properties from COMM
// and SSND, the text from the text chunks and the ID3 chunk, the markers as
// cue points, saves (aiff_writer.h), and the content probe.
#include <array>
#include <cmath>
#include <new>
#include <string>

#include "formats/aiff/aiff_layout.h"
#include "formats/aiff/aiff_metadata.h"
#include "formats/aiff/aiff_writer.h"
#include "formats/common/stream_figures.h"
#include "formats/tags/id3_state.h"
#include "formats/tags/id3v2_native.h"
#include "model/tag_state.h"
#include "model/format_row.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 3> kExtensions = {u".aif", u".aiff", u".aifc"};
// The chunks before the audio, and an ID3 chunk at the end, in two reads
// for most files.
constexpr std::size_t kHeldHead = 8192;
constexpr std::size_t kHeldTail = 16384;

void GiveUp(AudioState& state) {
  state.Type = FileTypeNone;
  state.ResetState();
}

// The wave format tag that a WAV file of the same samples would carry.
std::int32_t FormatTagOf(const std::string& type) {
  if (type == "NONE" || type == "twos" || type == "sowt" || type == "raw " || type == "in24" || type == "in32") {
    return 1;
  }
  if (type == "fl32" || type == "FL32" || type == "fl64" || type == "FL64") return 3;
  if (type == "alaw" || type == "ALAW") return 6;
  if (type == "ulaw" || type == "ULAW") return 7;
  return 0;
}

std::string AiffFormatString(const AiffLayout& layout, std::int64_t rate) {
  const AiffCommon& c = layout.common;
  std::string text = layout.aifc ? "AIFF-C " + c.compressionType : std::string("AIFF PCM");
  if (layout.aifc && !c.compressionName.empty()) text += " (" + c.compressionName + ")";
  text += "; " + std::to_string(rate) + " Hz; " + std::to_string(c.sampleSize) + " bit; " +
          std::to_string(c.channels) + (c.channels == 1 ? " channel" : " channels");
  return text;
}

void ReadAiffFile(AudioState& state, const ByteSource& file) {
  try {
    const EndsHeldByteSource source(file, kHeldHead, kHeldTail);
    std::optional<AiffLayout> layout = ReadAiffLayout(source, state.diagnostics);
    if (!layout) return GiveUp(state);
    const auto rate = static_cast<std::int64_t>(std::llround(std::min(layout->common.sampleRate, 4.0e9)));
    SetStreamFigures(state, {rate, layout->common.channels, layout->common.sampleSize, layout->common.sampleFrames,
                             layout->soundBytes});
    state.FormatTag = FormatTagOf(layout->common.compressionType);
    state.SetFormatString(AiffFormatString(*layout, rate));
    const AiffMetadata metadata = ReadAiffMetadata(source, *layout, Id3v2Bodies::Fields, state.diagnostics);
    SetStateFromId3Values(state, AiffFieldValues(metadata));
    // The ID3 chunk, when the file has one, holds the full tag; else the text chunks are the tag.
    if (metadata.id3Chunk && !metadata.id3.empty()) {
      SetId3v2TagModel(state, ReadId3v2NativeTags(metadata.id3), metadata.id3Chunk->DataOffset());
    } else {
      SetReadTags(state, TagFamily::Aiff, AiffTextEntries(metadata));
      // What the text chunks can't hold goes into a new ID3 chunk.
      SetTagFallback(state, TagFamily::Id3v2);
    }
    for (CuePoint& cue : AiffCues(metadata)) state.cues.InsertCueAfterCurrent(std::move(cue));
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the file's chunks did not fit in memory");
    GiveUp(state);
  }
}

int ProbeAiffFile(const ByteSource& source) {
  try {
    Diagnostics quiet;
    return ReadAiffLayout(source, quiet) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

const FormatRow& AiffFormatRow() {
  static const FormatRow row{
      .type = FileTypeAiff,
      .name = "AIFF",
      .typeName = "FileTypeAiff",
      .extensions = kExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadAiffFile(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteAiffFile(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeAiffFile(source); },
      .probeRank = 12,
      .carriesText = true,
  };
  return row;
}

}  // namespace audioinfo
