// WavPack files as the object sees them: the properties from the block
// headers, the text from the APEv2 (or ID3v1) tag at the end, saves of the
// tags in place, and the content probe.
#include <array>
#include <cerrno>
#include <new>

#include "formats/common/stream_figures.h"
#include "formats/wavpack/wavpack_stream.h"
#include "model/format_row.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 1> kExtensions = {u".wv"};
// The first block's header and metadata, and the tags at the end, in two reads.
constexpr std::size_t kHeldHead = 8192;
constexpr std::size_t kHeldTail = 16384;

// Both ways a read can fail, a stream that is not taken and memory running out, end here.
void GiveUp(AudioState& state) {
  state.Type = FileTypeNone;
  state.ResetState();
}

void ReadWavPackFile(AudioState& state, const ByteSource& file) {
  try {
    const EndsHeldByteSource source(file, kHeldHead, kHeldTail);
    WavPackStreamInfo info;
    if (!ReadWavPackStream(source, info, state.diagnostics)) return GiveUp(state);
    // The last figure is the byte span from the first block to the start of the end tags, so ID3v2
    // tags in front and tags behind do not count as audio.
    SetStreamFigures(state, {info.frequency, info.channels, info.bitsPerSample, info.samples,
                             info.tags.start - info.audioStart});
    state.FormatTag = 0;
    ReadEndTagFields(info.tags, state);
    state.SetFormatString(WavPackFormatString(info));
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the file's tags did not fit in memory");
    GiveUp(state);
  }
}

WriteOutcome WriteWavPackFile(AudioState& state, const Path& path) {
  try {
    errno = 0;
    auto file = File::Open(path, File::Access::ReadWrite);
    // errno was cleared before the open so that an older error can't be reported here; EIO stands
    // in when the open fails without setting it.
    if (!file) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "opening the file for writing");
    WavPackStreamInfo info;
    // The tags' place is taken from the file as it is now, not from an earlier read of the object.
    if (!ReadWavPackStream(*file, info, state.diagnostics)) {
      // The stream reader returns false both for a failed read and for bytes that are not WavPack;
      // ioError tells the two apart.
      if (file->ioError() != 0) return WriteOutcome::SystemError(file->ioError(), "reading the file");
      return WriteOutcome::Refused("no WavPack stream in this file");
    }
    WriteOutcome outcome = WriteEndTags(*file, info.tags, state);
    // The close counts as part of the save, but it is checked only after a good outcome, so an
    // earlier failure keeps its own report.
    if (outcome.ok() && !file->Close()) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "closing the file");
    return outcome;
  } catch (const std::bad_alloc&) {
    return WriteOutcome::SystemError(ENOMEM, "holding the file's tags");
  }
}

int ProbeWavPackFile(const ByteSource& file) {
  try {
    const EndsHeldByteSource source(file, kHeldHead, kHeldTail);
    WavPackStreamInfo info;
    // A probe runs the full stream reader, and its findings go to this throwaway object so that
    // trying a file leaves no notes in the state.
    Diagnostics quiet;
    return ReadWavPackStream(source, info, quiet) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

const FormatRow& WavPackFormatRow() {
  static const FormatRow row{
      .type = FileTypeWavPack,
      .name = "WavPack",
      .typeName = "FileTypeWavPack",
      .extensions = kExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadWavPackFile(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteWavPackFile(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeWavPackFile(source); },
      .probeRank = 14,
      .carriesText = true,
  };
  return row;
}

}  // namespace audioinfo
