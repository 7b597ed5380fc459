#include "formats/ogg/ogg_vorbis_reader.h"

#include <vorbis/vorbisfile.h>

#include <new>
#include <optional>
#include <string>

#include "formats/ogg/vorbis_file_source.h"
#include "platform/file.h"
#include "platform/muldiv.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

// Closes the stream's records on every path out.
class OpenedVorbisFile {
 public:
  explicit OpenedVorbisFile(const File& file) : source_(file) { opened_ = source_.Open(&vf_) == 0; }
  ~OpenedVorbisFile() {
    if (opened_) ov_clear(&vf_);
  }
  OpenedVorbisFile(const OpenedVorbisFile&) = delete;
  OpenedVorbisFile& operator=(const OpenedVorbisFile&) = delete;

  bool opened() const { return opened_; }
  OggVorbis_File* get() { return &vf_; }
  std::int64_t Size() const { return source_.Size(); }

 private:
  VorbisFileSource source_;
  OggVorbis_File vf_{};
  bool opened_ = false;
};

std::optional<std::string_view> Query(vorbis_comment* comments, const char* key) {
  const char* value = vorbis_comment_query(comments, key, 0);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

void ReadText(vorbis_comment* comments, const char* key, AutomationString& field) {
  if (auto value = Query(comments, key)) field = FromAnsi(*value);
}

void ReadComments(AudioState& state, vorbis_comment* comments) {
  ReadText(comments, "album", state.infoAlbum);
  ReadText(comments, "copyright", state.infoCopyright);
  ReadText(comments, "title", state.infoTitle);
  ReadText(comments, "artist", state.infoArtist);
  ReadText(comments, "genre", state.infoGenreS);
  state.infoGenre = GenreOther;
  if (auto value = Query(comments, "date")) state.infoYear = ParseLeadingInteger(*value);
  if (auto value = Query(comments, "tracknumber")) {
    state.infoTrack = static_cast<std::int16_t>(static_cast<std::uint16_t>(ParseLeadingInteger(*value)));
  }
  ReadText(comments, "comment", state.infoComments);
  ReadText(comments, "composer", state.infoComposer);
  ReadText(comments, "encodedby", state.infoEncodedBy);
  ReadText(comments, "url", state.infoURL);
  ReadText(comments, "originalartist", state.infoOriginalArtist);
}

void GiveUp(AudioState& state) {
  state.ResetState();
  state.Type = FileTypeNone;
}

void ReadOpenedFile(AudioState& state, const File& file) {
  OpenedVorbisFile stream(file);
  if (!stream.opened()) return GiveUp(state);
  vorbis_info* info = ov_info(stream.get(), 0);
  if (info == nullptr) return GiveUp(state);

  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(stream.Size()));
  state.FormatTag = 1;
  state.Frequency = static_cast<std::int32_t>(info->rate);
  state.Channels = info->channels;
  state.Bitrate = static_cast<std::int32_t>(info->bitrate_nominal / 1000);
  state.BitsPerSample = 16;
  ogg_int64_t total = ov_pcm_total(stream.get(), -1);
  state.Samples = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(total)));
  state.Duration = MulDiv(1000, state.Samples, state.Frequency);
  state.SetFormatString("Ogg Vorbis " + std::to_string(state.Frequency) + " Hz; " +
                        (state.Channels == 1 ? "Mono" : "Stereo") + "; " + std::to_string(state.Bitrate) +
                        " Kbps; ");
  if (vorbis_comment* comments = ov_comment(stream.get(), 0)) ReadComments(state, comments);
}

}  // namespace

void ReadOggVorbisFile(AudioState& state, const Path& path) {
  try {
    auto file = File::Open(path, File::Access::Read);
    if (!file) return GiveUp(state);
    ReadOpenedFile(state, *file);
  } catch (const std::bad_alloc&) {
    GiveUp(state);
  }
}

int ProbeOggVorbisFile(const Path& path) {
  try {
    auto file = File::Open(path, File::Access::Read);
    if (!file) return 0;
    OpenedVorbisFile stream(*file);
    return stream.opened() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace audioinfo
