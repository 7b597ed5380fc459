#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <string>

#include "formats/mpc/mpc_file.h"
#include "formats/mpc/mpc_tag.h"
#include "model/format_row.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::int64_t kSamplesPerFrame = 2304;  // two channels of 1152

std::u16string TagText(const char* field, std::size_t width) { return FromAnsi(std::string_view(field, width)); }

void SetStateFromStream(AudioState& state, const MpcStreamInfo& info) {
  state.Frequency = info.frequency;
  state.Channels = 2;
  state.BitsPerSample = 16;
  state.FormatTag = 0;
  state.Samples = static_cast<std::int32_t>(std::min<std::int64_t>(
      static_cast<std::int64_t>(info.frameCount) * kSamplesPerFrame, std::numeric_limits<std::int32_t>::max()));
  state.Duration = info.duration;
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.size));
  state.Bitrate = info.bitrate;

  const MpcTagFields& tag = info.tag;
  state.infoTitle = TagText(tag.title.data(), 30);
  state.infoArtist = TagText(tag.artist.data(), 30);
  state.infoAlbum = TagText(tag.album.data(), 30);
  state.infoComments = TagText(tag.comment.data(), 30);
  state.infoYear = ParseLeadingInteger(std::string_view(tag.year.data(), 4));
  state.infoGenre = tag.genre <= 147 ? tag.genre : GenreOther;
}

constexpr std::array<std::u16string_view, 2> kExtensions = {u".mpc", u".mp+"};

}  // namespace

std::string MpcFormatString(const MpcStreamInfo& info) {
  std::string text = "MPEG Plus SV-" + std::to_string(info.streamVersion) + " ";
  text += MpcProfileName(info.profileIndex);
  // 44100 reads "44,100 kHz;".
  std::string hz = std::to_string(info.frequency);
  std::string thousands = hz.size() > 3 ? hz.substr(0, hz.size() - 3) : "";
  text += thousands + "," + hz.substr(hz.size() > 3 ? hz.size() - 3 : 0) + " kHz;";
  text += " " + hz + "; " + std::to_string(info.bitrate) + " Kbps; ";
  if (info.vbr) text += "VBR";
  return text;
}

void ReadMpcFile(AudioState& state, const Path& path) {
  try {
    MpcStreamInfo info;
    if (OpenMpcStream(path, info) != 0) {
      state.Type = FileTypeNone;
      state.ResetState();
      return;
    }
    SetStateFromStream(state, info);
    state.SetFormatString(MpcFormatString(info));
  } catch (const std::bad_alloc&) {
    state.Type = FileTypeNone;
    state.ResetState();
  }
}

void WriteMpcFile(AudioState& state, const Path& path) {
  try {
    // The acceptance test and the write use one handle, so the file that is
    // written is the file that was accepted.
    MpcStreamInfo info;
    std::optional<File> file;
    if (OpenMpcStream(path, info, file, File::Access::ReadWrite) != 0) return;
    FillMpcTagFields(state, info.tag);
    WriteMpcTag(*file, info);
    file->Close();
  } catch (const std::bad_alloc&) {
  }
}

int ProbeMpcFile(const Path& path) {
  MpcStreamInfo info;
  return OpenMpcStream(path, info) == 0 ? 1 : 0;
}

const FormatRow& MpcFormatRow() {
  static const FormatRow row{
      .type = FileTypeMpc,
      .name = "Musepack",
      .extensions = kExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadMpcFile(state, source.Name()); },
      .write = [](AudioState& state, const Path& path) {
        WriteMpcFile(state, path);
        return WriteOutcome::Success();
      },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeMpcFile(source.Name()); },
      .probeRank = 40,
      .carriesText = true,
  };
  return row;
}

}  // namespace audioinfo
