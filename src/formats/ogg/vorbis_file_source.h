// Lets vorbisfile read a stream from any byte source (an open file, bytes in
// memory) through a BufferedReader instead of the C library's FILE.
#pragma once

#include <vorbis/vorbisfile.h>

#include "platform/buffered_reader.h"
#include "platform/byte_source.h"

namespace audioinfo {

class VorbisFileSource {
 public:
  // vorbisfile reads a few kilobytes at a time and hops between the start and
  // the end of the file: a modest window keeps both cheap.
  static constexpr std::size_t kWindow = std::size_t{64} << 10;

  explicit VorbisFileSource(const ByteSource& source) : source_(source), reader_(source, kWindow) {}
  VorbisFileSource(const VorbisFileSource&) = delete;
  VorbisFileSource& operator=(const VorbisFileSource&) = delete;

  // Opens the stream seekably, as ov_open does (all links found, total
  // length known). Returns vorbisfile's result: 0 on success.
  int Open(OggVorbis_File* vf);

  std::int64_t Size() const { return reader_.Size(); }

 private:
  static std::size_t ReadCallback(void* buffer, std::size_t size, std::size_t count, void* source);
  static int SeekCallback(void* source, ogg_int64_t offset, int whence);
  static long TellCallback(void* source);

  const ByteSource& source_;
  BufferedReader reader_;
};

}  // namespace audioinfo
