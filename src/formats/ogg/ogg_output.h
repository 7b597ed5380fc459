// Where a rewritten Ogg file goes (a file, or memory for tests and fuzzing),
// a buffered writer over it, and libogg's stream layer for new pages.
#pragma once

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byte_source.h"
#include "platform/file.h"

namespace audioinfo {

class OggSink {
 public:
  virtual ~OggSink() = default;
  virtual bool WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t length) = 0;
  // Copies length bytes of the source from `from` to `to`.
  virtual bool CopyFrom(const ByteSource& source, std::int64_t from, std::int64_t to, std::int64_t length);
};

class FileSink final : public OggSink {
 public:
  explicit FileSink(File& file) : file_(file) {}
  bool WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t length) override;
  // In the kernel when the source is a file and source and destination
  // share their offset within a memory page (it then moves whole pages);
  // through a buffer otherwise, which is faster than the kernel's copy of
  // unaligned ranges.
  bool CopyFrom(const ByteSource& source, std::int64_t from, std::int64_t to, std::int64_t length) override;

 private:
  File& file_;
};

class MemorySink final : public OggSink {
 public:
  bool WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t length) override;
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Buffers output and writes it at the running offset; remembers any failure.
class OggOutputWriter {
 public:
  explicit OggOutputWriter(OggSink& sink);

  void Append(const std::uint8_t* data, std::size_t length);
  void Append(const ogg_page& page);
  // Copies a range of the input unchanged.
  void CopyRange(const ByteSource& input, std::int64_t from, std::int64_t length);
  bool Finish();
  bool ok() const { return ok_; }

 private:
  void Flush();

  OggSink& sink_;
  std::vector<std::uint8_t> buffer_;
  std::int64_t offset_ = 0;
  bool ok_ = true;
};

// libogg's stream layer for the output.
class OggOutputStream {
 public:
  explicit OggOutputStream(std::uint32_t serial) { ready_ = ogg_stream_init(&os_, static_cast<int>(serial)) == 0; }
  ~OggOutputStream() {
    if (ready_) ogg_stream_clear(&os_);
  }
  OggOutputStream(const OggOutputStream&) = delete;
  OggOutputStream& operator=(const OggOutputStream&) = delete;

  bool ready() const { return ready_; }

  // A header packet: granule position 0.
  bool In(const std::vector<unsigned char>& data, bool beginning, bool end, ogg_int64_t number);
  bool In(ogg_packet& packet) { return ogg_stream_packetin(&os_, &packet) == 0; }

  // Pages from whatever is pending until none is left; the count of pages.
  int FlushAll(std::vector<std::uint8_t>& out);
  // The pages that are full.
  void PagesOut(std::vector<std::uint8_t>& out);
  // The pages flushed from here on close the stream.
  void MarkEnded() { os_.e_o_s = 1; }

 private:
  ogg_stream_state os_{};
  bool ready_ = false;
};

}  // namespace audioinfo
