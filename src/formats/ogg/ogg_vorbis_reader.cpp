/*
 * Fills an AudioState from an Ogg Vorbis file, or answers whether vorbisfile accepts one. Reading
 * tries the quick reader first, then turns away files whose first packet names another audio
 * codec, and leaves the rest to vorbisfile. Both successful routes end in SetProperties, so the
 * derived fields are computed alike. The probes skip the quick reader and touch no state.
 */
#include "formats/ogg/ogg_vorbis_reader.h"

#include <vorbis/vorbisfile.h>

#include <new>
#include <string>
#include <vector>

#include "formats/ogg/ogg_opus_reader.h"
#include "formats/ogg/ogg_stream_headers.h"
#include "formats/ogg/vorbis_file_source.h"
#include "formats/ogg/vorbis_quick_read.h"
#include "formats/tags/vorbis_comments.h"
#include "platform/file.h"
#include "platform/muldiv.h"

namespace audioinfo {
namespace {

// Closes the stream's records on every path out.
class OpenedVorbisFile {
 public:
  // Opens at construction, so callers must check opened() before using get().
  explicit OpenedVorbisFile(const ByteSource& source) : source_(source) { result_ = source_.Open(&vf_); }
  ~OpenedVorbisFile() {
    // vorbisfile cleans up after an open that failed, so ov_clear is due after success alone.
    // source_ is still alive here, as members are destroyed after this body.
    if (opened()) ov_clear(&vf_);
  }
  OpenedVorbisFile(const OpenedVorbisFile&) = delete;
  OpenedVorbisFile& operator=(const OpenedVorbisFile&) = delete;

  bool opened() const { return result_ == 0; }
  int result() const { return result_; }
  OggVorbis_File* get() { return &vf_; }
  std::int64_t Size() const { return source_.Size(); }

 private:
  VorbisFileSource source_;
  OggVorbis_File vf_{};
  int result_ = -1;
};

// Why vorbisfile turned the stream down, in words.
std::string RefusalReason(int result) {
  switch (result) {
    case OV_EREAD: return "the file could not be read";
    case OV_ENOTVORBIS: return "the file holds no Vorbis stream";
    case OV_EVERSION: return "the Vorbis version is not supported";
    case OV_EBADHEADER: return "a Vorbis header is damaged";
    default: return "vorbisfile refused it (error " + std::to_string(result) + ")";
  }
}

void ReadComments(AudioState& state, const vorbis_comment& comments) {
  std::vector<std::string_view> entries;
  // A negative count is read as no comments, which keeps the reserve below from getting a huge
  // size.
  const int count = comments.comments > 0 ? comments.comments : 0;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int length = comments.comment_lengths[i];
    // The views point into vorbisfile's memory and are valid while the stream stays open. Their
    // length comes from the header, not from a terminator, so a zero byte inside a comment is
    // kept.
    entries.emplace_back(comments.user_comments[i], length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  ReadVorbisCommentFields(entries, state);
}

void GiveUp(AudioState& state) {
  state.ResetState();
  // Set after the reset, so that the reset can't overwrite it.
  state.Type = FileTypeNone;
}

void SetProperties(AudioState& state, std::int64_t size, const VorbisQuickProperties& p) {
  // Keeps the low 32 bits: a file of 3 GiB, 3221225472 bytes, is stored as -1073741824.
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
  state.FormatTag = 1;
  state.Frequency = static_cast<std::int32_t>(p.rate);
  state.Channels = p.channels;
  // Whole kilobits, the fraction dropped: 192000 gives 192.
  state.Bitrate = static_cast<std::int32_t>(p.bitrateNominal / 1000);
  // A fixed value: a Vorbis header states no sample depth.
  state.BitsPerSample = 16;
  state.Samples = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(p.totalSamples)));
  // In milliseconds: 441000 samples at 44100 Hz give 1000 * 441000 / 44100 = 10000. Samples and
  // Frequency must be set before this line.
  state.Duration = MulDiv(1000, state.Samples, state.Frequency);
  state.SetFormatString("Ogg Vorbis " + std::to_string(state.Frequency) + " Hz; " +
                        (state.Channels == 1 ? "Mono" : "Stereo") + "; " + std::to_string(state.Bitrate) +
                        " Kbps; ");
}

void ReadOpenedStream(AudioState& state, OpenedVorbisFile& stream) {
  vorbis_info* info = ov_info(stream.get(), 0);
  if (info == nullptr) {
    state.diagnostics.Note("no-vorbis-stream", 0, "the first link has no stream information");
    return GiveUp(state);
  }
  // Rate, channels and bit rate come from link 0, while -1 asks for the samples of all links
  // together. In a chained file the total may thus include links with another rate.
  SetProperties(state, stream.Size(), {info->rate, info->channels, info->bitrate_nominal, ov_pcm_total(stream.get(), -1)});
  if (vorbis_comment* comments = ov_comment(stream.get(), 0)) ReadComments(state, *comments);
}

// The first page's packet names an audio codec other than Vorbis: a file of
// one audio stream, which vorbisfile need not open to refuse. (Skeleton or
// video first may still have a Vorbis stream beside them.)
bool OtherAudioCodecFirst(const ByteSource& source) {
  // The name is empty when the file doesn't begin with a page, for example when a tag comes first;
  // such a file goes on to vorbisfile.
  const std::string codec = OggCodecOfFile(source);
  return codec == "Opus" || codec == "FLAC" || codec == "Speex" || codec == "CELT" || codec == "PCM";
}

}  // namespace

void ReadOggVorbisFile(AudioState& state, const ByteSource& source) {
  // Running out of memory in the quick read is no failure yet: the handler is empty and control
  // goes on to the vorbisfile route, which reports its own.
  try {
    VorbisQuickProperties properties;
    if (ReadVorbisQuickly(source, state, properties)) return SetProperties(state, source.Size(), properties);
  } catch (const std::bad_alloc&) {
  }
  if (OtherAudioCodecFirst(source)) return RefuseOtherCodec(state, source, "Vorbis");
  ReadOggVorbisFileWithVorbisfile(state, source);
}

void ReadOggVorbisFileWithVorbisfile(AudioState& state, const ByteSource& source) {
  try {
    // Built inside the try, so that memory running out during the open is caught too. The stream
    // is then closed before the handler resets the state.
    OpenedVorbisFile stream(source);
    if (!stream.opened()) {
      state.diagnostics.Note("no-vorbis-stream", -1,
                             [&] { return "not an Ogg Vorbis stream: " + RefusalReason(stream.result()); });
      // RefuseOtherCodec gets the source as well, since this route can be entered directly,
      // without the codec check in ReadOggVorbisFile.
      return RefuseOtherCodec(state, source, "Vorbis");
    }
    ReadOpenedStream(state, stream);
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the stream's records did not fit in memory");
    GiveUp(state);
  }
}

void ReadOggVorbisFile(AudioState& state, const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) {
    // errno is read before the calls below, which could change it.
    NoteThreadReadError(errno);  // a read of the file that failed
    state.diagnostics.Note("open-failed", -1, "the file can't be opened for reading");
    return GiveUp(state);
  }
  ReadOggVorbisFile(state, *file);
}

int ProbeOggVorbisFile(const ByteSource& source) {
  try {
    // Spares the open for a file that another audio codec begins. Skeleton or video in front does
    // not count, so such files are still tried.
    if (OtherAudioCodecFirst(source)) return 0;
    OpenedVorbisFile stream(source);
    return stream.opened() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    // Running out of memory answers 0, the same as a stream that was refused.
    return 0;
  }
}

int ProbeOggVorbisFile(const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  // A file that can't be opened also gives 0; the caller can't tell the cases apart.
  return file ? ProbeOggVorbisFile(*file) : 0;
}

}  // namespace audioinfo
