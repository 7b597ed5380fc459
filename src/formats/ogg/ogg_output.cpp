/*
 * Carries rewritten output to a sink in order. The writer gathers small runs in a buffer and hands
 * it over at a running offset; large runs and copied input ranges flush that buffer first, so
 * bytes land in the order they were given. A failure sticks: later sink calls are skipped while
 * the offset still advances, so callers may check once at the end. The tail can sit in the buffer
 * until Finish. The stream wrapper puts its pages in a caller's byte vector, not in the writer.
 */
#include "formats/ogg/ogg_output.h"

#include <algorithm>

namespace audioinfo {
namespace {

constexpr std::size_t kWriteBuffer = std::size_t{1} << 20;
constexpr std::size_t kDirectWrite = std::size_t{64} << 10;

// libogg's page points into the stream state's own memory, which the next call on that stream may
// overwrite, so header and body are copied out at once.
void AppendPage(std::vector<std::uint8_t>& bytes, const ogg_page& page) {
  bytes.insert(bytes.end(), page.header, page.header + page.header_len);
  bytes.insert(bytes.end(), page.body, page.body + page.body_len);
}

}  // namespace

bool OggSink::CopyFrom(const ByteSource& source, std::int64_t from, std::int64_t to, std::int64_t length) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(length, kWriteBuffer)));
  while (length > 0) {
    auto piece = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer.size())));
    // A short read counts as failure, so a source that ends early can't leave a silent gap in the
    // output.
    if (source.ReadAt(from, buffer.data(), piece) != static_cast<std::int64_t>(piece)) return false;
    if (!WriteAt(to, buffer.data(), piece)) return false;
    from += static_cast<std::int64_t>(piece);
    to += static_cast<std::int64_t>(piece);
    length -= static_cast<std::int64_t>(piece);
  }
  return true;
}

bool FileSink::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t length) {
  return file_.WriteAt(offset, data, length);
}

bool FileSink::CopyFrom(const ByteSource& source, std::int64_t from, std::int64_t to, std::int64_t length) {
  constexpr std::int64_t kPage = 4096;
  const auto* input = dynamic_cast<const File*>(&source);
  // The difference decides, not the offsets themselves: from 10000 to 5904 differs by 4096 and
  // takes the kernel copy, from 10000 to 9999 differs by 1 and goes through the buffer.
  if (input != nullptr && (from - to) % kPage == 0) return CopyFileRange(*input, from, file_, to, length);
  return OggSink::CopyFrom(source, from, to, length);
}

bool MemorySink::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t length) {
  const auto at = static_cast<std::size_t>(offset);
  // A write past the end grows the vector and zero-fills any gap: 4 bytes at offset 12 of a
  // 10-byte vector make it 16 long.
  if (bytes_.size() < at + length) bytes_.resize(at + length);
  std::copy(data, data + length, bytes_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

OggOutputWriter::OggOutputWriter(OggSink& sink) : sink_(sink) { buffer_.reserve(kWriteBuffer); }

void OggOutputWriter::Append(const std::uint8_t* data, std::size_t length) {
  // After this flush a run below the direct-write limit fits the reserved 1 MiB, so the insert at
  // the end doesn't reallocate.
  if (buffer_.size() + length > kWriteBuffer) Flush();
  if (length >= kDirectWrite) {  // large runs go out as they are, without another copy
    Flush();
    ok_ = ok_ && sink_.WriteAt(offset_, data, length);
    offset_ += static_cast<std::int64_t>(length);
    return;
  }
  buffer_.insert(buffer_.end(), data, data + length);
}

void OggOutputWriter::Append(const ogg_page& page) {
  Append(page.header, static_cast<std::size_t>(page.header_len));
  Append(page.body, static_cast<std::size_t>(page.body_len));
}

void OggOutputWriter::CopyRange(const ByteSource& input, std::int64_t from, std::int64_t length) {
  if (length <= 0) return;
  Flush();
  ok_ = ok_ && sink_.CopyFrom(input, from, offset_, length);
  offset_ += length;
}

bool OggOutputWriter::Finish() {
  Flush();
  return ok_;
}

void OggOutputWriter::Flush() {
  if (buffer_.empty()) return;
  ok_ = ok_ && sink_.WriteAt(offset_, buffer_.data(), buffer_.size());
  offset_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.clear();
}

bool OggOutputStream::In(const std::vector<unsigned char>& data, bool beginning, bool end, ogg_int64_t number) {
  ogg_packet packet{};
  packet.packet = const_cast<unsigned char*>(data.data());
  packet.bytes = static_cast<long>(data.size());
  packet.b_o_s = beginning ? 1 : 0;
  packet.e_o_s = end ? 1 : 0;
  packet.granulepos = 0;
  packet.packetno = number;
  return ogg_stream_packetin(&os_, &packet) == 0;
}

int OggOutputStream::FlushAll(std::vector<std::uint8_t>& out) {
  int pages = 0;
  ogg_page page{};
  while (ogg_stream_flush(&os_, &page) != 0) {
    AppendPage(out, page);
    ++pages;
  }
  return pages;
}

void OggOutputStream::PagesOut(std::vector<std::uint8_t>& out) {
  ogg_page page{};
  while (ogg_stream_pageout(&os_, &page) != 0) AppendPage(out, page);
}

}  // namespace audioinfo
