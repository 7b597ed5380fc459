#include <algorithm>
#include <cerrno>
#include <array>
#include <limits>
#include <new>
#include <string>

#include "formats/mpc/mpc_file.h"
#include "formats/mpc/mpc_tag.h"
#include "model/format_row.h"
#include "platform/file.h"
#include "platform/text.h"

namespace audioinfo {
namespace {


void SetStateFromStream(AudioState& state, const MpcStreamInfo& info) {
  state.Frequency = info.frequency;
  state.Channels = info.channels;
  state.BitsPerSample = 16;
  state.FormatTag = 0;
  state.Samples = static_cast<std::int32_t>(std::min<std::int64_t>(info.samples, std::numeric_limits<std::int32_t>::max()));
  state.Duration = info.duration;
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.size));
  state.Bitrate = info.bitrate;
  // An APEv2 tag holds the file's text whole; the ID3v1 tag is the fallback.
  ReadMpcTagText(info, state);
}

void GiveUp(AudioState& state) {
  state.Type = FileTypeNone;
  state.ResetState();
}

constexpr std::array<std::u16string_view, 2> kExtensions = {u".mpc", u".mp+"};

// A read looks at the stream header and the packets after it, then at the
// ID3v1 tag and the APEv2 footer, header and items from the end: these
// hold all of that in two reads for most files (one for small ones).
constexpr std::size_t kHeldHead = 4096;
constexpr std::size_t kHeldTail = 16384;

}  // namespace

std::string MpcFormatString(const MpcStreamInfo& info) {
  std::string text = "MPEG Plus SV-" + std::to_string(info.streamVersion) + " ";
  text += MpcProfileName(info.profileIndex);
  // 44100 reads "44,100 kHz;".
  std::string hz = std::to_string(info.frequency);
  std::string thousands = hz.size() > 3 ? hz.substr(0, hz.size() - 3) : "";
  text += thousands + "," + hz.substr(hz.size() > 3 ? hz.size() - 3 : 0) + " kHz;";
  text += " " + hz + "; " + std::to_string(info.bitrate) + " Kbps; ";
  // Without VBR the text ends in "Kbps; ", blank included.
  if (info.vbr) text += "VBR";
  return text;
}

void ReadMpcFile(AudioState& state, const ByteSource& file) {
  try {
    const EndsHeldByteSource source(file, kHeldHead, kHeldTail);
    MpcStreamInfo info;
    if (OpenMpcStream(source, info, state.diagnostics) != 0) return GiveUp(state);
    SetStateFromStream(state, info);
    state.SetFormatString(MpcFormatString(info));
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the file's tags did not fit in memory");
    // Memory can also run out after SetStateFromStream has filled fields, so the state is given up
    // here as for a refusal.
    GiveUp(state);
  }
}

void ReadMpcFile(AudioState& state, const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) return GiveUp(state);
  ReadMpcFile(state, *file);
}

WriteOutcome WriteMpcFile(AudioState& state, const Path& path) {
  try {
    // The acceptance test and the write use one handle, so the file that is
    // written is the file that was accepted.
    errno = 0;
    auto file = File::Open(path, File::Access::ReadWrite);
    // errno is cleared before the call, so a stale code isn't reported; EIO stands in when the
    // open fails without setting one.
    if (!file) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "opening the file for writing");
    MpcStreamInfo info;
    if (OpenMpcStream(*file, info, state.diagnostics) != 0) {
      // OpenMpcStream answers -1 for a failed read and for a foreign stream alike; the file's own
      // error tells the two apart.
      if (file->ioError() != 0) return WriteOutcome::SystemError(file->ioError(), "reading the file");
      return WriteOutcome::Refused("no Musepack stream this component takes");
    }
    WriteOutcome outcome = WriteMpcTag(*file, info, state);
    // A failed close turns a successful write into an error, since a write error may surface that
    // late; a failed write keeps its own outcome.
    if (outcome.ok() && !file->Close()) return WriteOutcome::SystemError(errno != 0 ? errno : EIO, "closing the file");
    return outcome;
  } catch (const std::bad_alloc&) {
    return WriteOutcome::SystemError(ENOMEM, "holding the file's tags");
  }
}

int ProbeMpcFile(const ByteSource& file) {
  try {
    const EndsHeldByteSource source(file, kHeldHead, kHeldTail);
    MpcStreamInfo info;
    // Notes go to a throwaway object, so probing a foreign file leaves none in the state.
    Diagnostics quiet;
    return OpenMpcStream(source, info, quiet) == 0 ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int ProbeMpcFile(const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  return file ? ProbeMpcFile(*file) : 0;
}

constexpr FormatCheck kChecks[] = {{.method = "IsMPCFile"}};

const FormatRow& MpcFormatRow() {
  static const FormatRow row{
      .type = FileTypeMpc,
      .name = "Musepack",
      .typeName = "FileTypeMpc",
      .extensions = kExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadMpcFile(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteMpcFile(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeMpcFile(source); },
      .probeRank = 40,
      .carriesText = true,
      .checks = kChecks,
      .bitrateUnit = "kbit/s",
      .samplesUnit = "samples of both channels",
  };
  return row;
}

}  // namespace audioinfo
