#include "formats/riff/wave_writer.h"

#include <new>
#include <string>

#include "formats/riff/riff_ids.h"
#include "platform/file.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

// Clipboard format of plain text, which "DISP" chunks begin with.
constexpr std::uint32_t kClipboardText = 1;

void WriteZText(RiffChunkWriter& out, const std::string& text) { out.Write(text.c_str(), text.size() + 1); }

void WriteNumberText(RiffChunkWriter& out, FourCC id, std::int32_t value) {
  if (value <= 0) return;
  std::string digits = std::to_string(value);
  WriteInfoText(out, id, std::u16string(digits.begin(), digits.end()));
}

// The "cue " chunk and LIST "adtl": cues are numbered 1 to count in list order.
void WriteCues(RiffChunkWriter& out, CueList& cues) {
  const std::int32_t count = cues.cueCount();
  std::size_t chunk = out.CreateChunk(kIdCue);
  out.WriteU32(static_cast<std::uint32_t>(count));
  for (std::int32_t k = 1; k <= count; ++k) {
    cues.SelectCue(k);
    const CuePoint& cue = *cues.current();
    out.WriteU32(static_cast<std::uint32_t>(k));
    out.WriteU32(cue.position);
    out.WriteFourCC(kIdData);
    out.WriteU32(0);
    out.WriteU32(0);
    out.WriteU32(cue.position);
  }
  out.Close(chunk);

  std::size_t list = out.CreateList(kFourCCList, kIdAdtl);
  for (std::int32_t k = 1; k <= count; ++k) {
    cues.SelectCue(k);
    const CuePoint& cue = *cues.current();
    std::size_t ltxt = out.CreateChunk(kIdLtxt);
    out.WriteU32(static_cast<std::uint32_t>(k));
    out.WriteU32(static_cast<std::uint32_t>(cue.length));
    out.WriteFourCC(kIdRgn);
    out.WriteU16(static_cast<std::uint16_t>(cue.country));
    out.WriteU16(static_cast<std::uint16_t>(cue.language));
    out.WriteU16(static_cast<std::uint16_t>(cue.dialect));
    out.WriteU16(static_cast<std::uint16_t>(cue.codePage));
    out.WriteU32(0);
    if (cue.text) WriteZText(out, ToAnsi(cue.text));
    out.Close(ltxt);
  }
  auto writeTexts = [&](FourCC id, AutomationString CuePoint::*field) {
    for (std::int32_t k = 1; k <= count; ++k) {
      cues.SelectCue(k);
      const AutomationString& text = cues.current()->*field;
      if (!text) continue;
      std::size_t sub = out.CreateChunk(id);
      out.WriteU32(static_cast<std::uint32_t>(k));
      WriteZText(out, ToAnsi(text));
      out.Close(sub);
    }
  };
  writeTexts(kIdNote, &CuePoint::note);
  writeTexts(kIdLabl, &CuePoint::label);
  out.Close(list);
}

int WriteInto(AudioState& state, const Path& path) {
  auto file = File::Open(path, File::Access::ReadWrite);
  if (!file) return 0;
  RiffChunk riff;
  RiffChunk data;
  {
    RiffReader reader(*file);
    if (!reader.FindRiff(kIdWave, riff) || !reader.FindChunk(kIdData, riff, data)) return 0;
    // The new tail replaces whatever follows "data"; a file with a "fmt "
    // there would lose the format it is read with and become unreadable.
    RiffChunk chunk;
    if (!reader.FindChunk(kIdFmt, riff, chunk) || chunk.dataOffset > data.dataOffset) return 0;
    reader.Seek(data.PaddedEnd());
    while (reader.Descend(chunk, riff)) {
      if (chunk.id == kIdFmt) return 0;
      reader.Ascend(chunk);
    }
    // A "data" chunk that the file does not hold would put the tail past
    // its end; such a file is left alone.
    if (data.DataEnd() > reader.FileSize()) return 0;
  }
  const std::int64_t tailOffset = data.PaddedEnd();

  RiffChunkWriter tail;
  WriteInfoList(tail, state);
  if (state.cues.cueCount() > 0) WriteCues(tail, state.cues);

  const std::int64_t riffSize = tailOffset + static_cast<std::int64_t>(tail.bytes().size()) - riff.dataOffset;
  if (riffSize > 0xFFFFFFFFll) return 0;
  if (!ReplaceFileTail(*file, tailOffset, tail.bytes(), riff.dataOffset - 4, static_cast<std::uint32_t>(riffSize))) {
    return 0;
  }
  return file->Close() ? 1 : 0;
}

}  // namespace

void WriteInfoText(RiffChunkWriter& out, FourCC id, const AutomationString& text) {
  if (!text) return;
  std::string bytes = ToAnsi(text);
  if (bytes.empty()) return;
  std::size_t chunk = out.CreateChunk(id);
  WriteZText(out, bytes);
  out.Close(chunk);
}

int WriteInfoList(RiffChunkWriter& out, const AudioState& state) {
  std::size_t list = out.CreateList(kFourCCList, kIdInfo);
  WriteInfoText(out, kIdIart, state.infoArtist);
  WriteInfoText(out, kIdIcmt, state.infoComments);
  WriteInfoText(out, kIdIcop, state.infoCopyright);
  WriteInfoText(out, kIdInam, state.infoAlbum);
  WriteInfoText(out, kIdIgnr, state.infoGenreS);
  WriteInfoText(out, kIdIsft, state.infoEncodedBy);
  WriteInfoText(out, kIdIcms, state.infoComposer);
  WriteInfoText(out, kIdIurl, state.infoURL);
  WriteInfoText(out, kIdIoar, state.infoOriginalArtist);
  WriteNumberText(out, kIdItrk, state.infoTrack);
  WriteNumberText(out, kIdIcrd, state.infoYear);
  out.Close(list);

  std::string title = ToAnsi(state.infoTitle);
  if (title.empty()) return 1;
  std::size_t disp = out.CreateChunk(kIdDisp);
  out.WriteU32(kClipboardText);
  WriteZText(out, title);
  out.Close(disp);
  return 1;
}

int WriteWaveFile(AudioState& state, const Path& path) {
  try {
    return WriteInto(state, path);
  } catch (const std::bad_alloc&) {
    // Nothing reaches the file before the whole tail is laid out.
    return 0;
  }
}

}  // namespace audioinfo
