#include "formats/ogg/vorbis_file_source.h"

#include <cerrno>
#include <cstdio>

namespace audioinfo {

int VorbisFileSource::Open(OggVorbis_File* vf) {
  ov_callbacks callbacks{};
  callbacks.read_func = &ReadCallback;
  callbacks.seek_func = &SeekCallback;
  callbacks.close_func = nullptr;  // the File belongs to the caller
  callbacks.tell_func = &TellCallback;
  return ov_open_callbacks(this, vf, nullptr, 0, callbacks);
}

std::size_t VorbisFileSource::ReadCallback(void* buffer, std::size_t size, std::size_t count, void* source) {
  auto* self = static_cast<VorbisFileSource*>(source);
  if (size == 0 || count == 0) return 0;
  if (count > static_cast<std::size_t>(-1) / size) count = static_cast<std::size_t>(-1) / size;
  const std::size_t read = self->reader_.Read(buffer, size * count) / size;
  // vorbisfile tells a failed read from the end of the file by errno; taken
  // for the end, a failing disk would have it search for pages forever.
  if (read == 0 && self->source_.ioError() != 0) errno = self->source_.ioError();
  return read;
}

int VorbisFileSource::SeekCallback(void* source, ogg_int64_t offset, int whence) {
  auto& reader = static_cast<VorbisFileSource*>(source)->reader_;
  std::int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = reader.Tell(); break;
    case SEEK_END: base = reader.Size(); break;
    default: return -1;
  }
  if (base < 0 || (offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base)) return -1;
  reader.Seek(base + offset);
  return 0;
}

long VorbisFileSource::TellCallback(void* source) {
  return static_cast<long>(static_cast<VorbisFileSource*>(source)->reader_.Tell());
}

}  // namespace audioinfo
