// Monkey's Audio files as the object sees them: the properties from the
// descriptor and header, the text from the APEv2 (or ID3v1) tag at the end,
// saves of the tags in place, and the content probe.
#include <array>
#include <cerrno>
#include <new>

#include "formats/ape/ape_header.h"
#include "formats/common/stream_figures.h"
#include "model/format_row.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 1> kExtensions = {u".ape"};
// The header, and the tags at the end, in two reads.
constexpr std::size_t kHeldHead = 4096;
constexpr std::size_t kHeldTail = 16384;

void GiveUp(AudioState& state) {
  state.Type = FileTypeNone;
  state.ResetState();
}

void ReadApeFile(AudioState& state, const ByteSource& file) {
  try {
    const EndsHeldByteSource source(file, kHeldHead, kHeldTail);
    ApeStreamInfo info;
    if (!ReadApeStream(source, info, state.diagnostics)) return GiveUp(state);
    const ApeHeader& h = info.header;
    // The compressed frames' bytes where the descriptor gives them, else
    // everything between the header and the tags.
    const std::int64_t audioBytes =
        h.frameDataBytes >= 0 ? h.frameDataBytes : info.tags.start - info.audioStart - std::int64_t{h.headerBytes};
    SetStreamFigures(state, {h.sampleRate, h.channels, h.bitsPerSample, h.TotalBlocks(), audioBytes});
    state.FormatTag = 0;
    ReadEndTagFields(info.tags, state);
    state.SetFormatString(ApeFormatString(h));
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the file's tags did not fit in memory");
    GiveUp(state);
  }
}

WriteOutcome WriteApeFile(AudioState& state, const Path& path) {
  try {
    errno = 0;
    auto file = File::Open(path, File::Access::ReadWrite);
    if (!file) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "opening the file for writing");
    ApeStreamInfo info;
    if (!ReadApeStream(*file, info, state.diagnostics)) {
      if (file->ioError() != 0) return WriteOutcome::SystemError(file->ioError(), "reading the file");
      return WriteOutcome::Refused("no Monkey's Audio stream in this file");
    }
    WriteOutcome outcome = WriteEndTags(*file, info.tags, state);
    if (outcome.ok() && !file->Close()) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "closing the file");
    return outcome;
  } catch (const std::bad_alloc&) {
    return WriteOutcome::SystemError(ENOMEM, "holding the file's tags");
  }
}

int ProbeApeFile(const ByteSource& file) {
  try {
    const EndsHeldByteSource source(file, kHeldHead, kHeldTail);
    ApeStreamInfo info;
    Diagnostics quiet;
    return ReadApeStream(source, info, quiet) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

const FormatRow& ApeFormatRow() {
  static const FormatRow row{
      .type = FileTypeApe,
      .name = "Monkey's Audio",
      .typeName = "FileTypeApe",
      .extensions = kExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadApeFile(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteApeFile(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeApeFile(source); },
      .probeRank = 16,
      .carriesText = true,
  };
  return row;
}

}  // namespace audioinfo
