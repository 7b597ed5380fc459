/*
 * Reads a wave file as a chain in which each step needs the one before: chunk layout, metadata,
 * decoded format, properties. ReadInto fills the state as it goes and reports failure by returning
 * false. ReadWaveFile then clears whatever was filled, and it treats running out of memory as the
 * same kind of failure.
 */
#include "formats/riff/wave_reader.h"

#include <new>
#include <string>

#include "formats/riff/decoded_format.h"
#include "formats/riff/wave_layout.h"
#include "formats/riff/wave_properties.h"

namespace audioinfo {
namespace {

// The walk, the decoded format and the properties; false when the file is to be given up.
bool ReadInto(AudioState& state, const ByteSource& source) {
  Diagnostics& diagnostics = state.diagnostics;
  RiffReader riff(source);
  std::optional<WaveLayout> layout = ReadWaveLayout(riff, diagnostics);
  if (!layout) {
    diagnostics.Note("no-riff-wave", -1, "no RIFF WAVE chunk in the file");
    return false;
  }
  WaveMetadata metadata;
  if (!ReadWaveMetadata(riff, *layout, metadata, diagnostics, /*keepBytes=*/false)) return false;
  // Must come before TakeWaveMetadata: after a failed read the gathered metadata may be
  // incomplete, and none of it should reach the state.
  if (source.ioError() != 0) {
    diagnostics.Note("read-error", -1, [&] { return "a read failed: error " + std::to_string(source.ioError()); });
    return false;
  }
  TakeWaveMetadata(state, metadata);

  std::optional<WaveFormatEx> decoded = DecodedFormatOf(metadata.format);
  if (!decoded) {
    diagnostics.Note("no-decoded-format", -1, [&] {
      return metadata.format.header.wFormatTag == 0
                 ? std::string("the file has no format chunk")
                 : "no codec decodes format tag " + std::to_string(metadata.format.header.wFormatTag);
    });
    return false;
  }
  DeclaredFrames declared;
  declared.fact = metadata.factFrames;
  SetWaveProperties(state, metadata.format, *decoded, metadata.dataLength, declared);
  state.Size = SaturateToInt32(static_cast<std::uint64_t>(layout->fileSize));
  return true;
}

}  // namespace

void ReadWaveFile(AudioState& state, const ByteSource& source) {
  // A file whose size can't be had keeps the state as it was given.
  if (source.Size() < 0) {
    state.Type = FileTypeNone;
    return;
  }
  bool ok = false;
  try {
    ok = ReadInto(state, source);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) return;
  // The texts are already in the state when no codec is found, so a failure has to wipe them. Type
  // is set after the reset so that the reset can't overwrite it.
  state.ResetState();
  state.Type = FileTypeNone;
}

}  // namespace audioinfo
