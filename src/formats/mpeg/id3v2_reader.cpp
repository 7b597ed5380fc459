#include "formats/mpeg/id3v2_reader.h"

#include <cstring>
#include <string>

#include "model/genre_table.h"
#include "platform/buffered_reader.h"
#include "platform/file.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

constexpr std::size_t kHeaderSize = 10;

std::int32_t SignedBigEndian32(const unsigned char* p) {
  return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                   (std::uint32_t{p[2]} << 8) | p[3]);
}

int FrameIndexOf(const unsigned char identifier[4]) {
  for (int i = 0; i < kId3FrameCount; ++i) {
    if (std::memcmp(identifier, Id3FrameTable[static_cast<std::size_t>(i)].identifier.data(), 4) == 0) return i;
  }
  return -1;
}

// Reads a frame's text: at most length bytes, up to the first zero byte. The
// text grows only with bytes that are in the file, whatever the frame's
// declared size. False when the end of the file came first.
bool ReadText(BufferedReader& reader, std::int64_t length, std::string& text) {
  text.clear();
  std::int64_t end = reader.Tell() + length;
  bool ended = false;
  unsigned char piece[4096];
  while (reader.Tell() < end) {
    auto want = static_cast<std::size_t>(std::min<std::int64_t>(end - reader.Tell(), sizeof piece));
    std::size_t got = reader.Read(piece, want);
    if (!ended) {
      const void* zero = std::memchr(piece, 0, got);
      std::size_t used = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - piece) : got;
      text.append(reinterpret_cast<const char*>(piece), used);
      ended = zero != nullptr;
    }
    if (got < want) return false;
    // Past the text's end the rest of the frame need not be read.
    if (ended) {
      reader.Seek(end);
      return end <= reader.Size();
    }
  }
  return true;
}

}  // namespace

bool ReadId3v2Header(const File& file, Id3v2Tag& tag) {
  std::int64_t length = file.Size();
  if (length < 0) return false;
  std::int64_t n = file.ReadAt(0, tag.header.data(), kHeaderSize);
  if (n < 0) return false;
  if (n < static_cast<std::int64_t>(kHeaderSize)) std::memset(tag.header.data() + n, 0, kHeaderSize - static_cast<std::size_t>(n));
  tag.fileLength = static_cast<std::int32_t>(std::min<std::int64_t>(length, INT32_MAX));
  const unsigned char* b = tag.header.data();
  // The size bytes are used whole, not masked to 7 bits.
  tag.tagSize = static_cast<std::int32_t>(((b[6] * 128 + b[7]) * 128 + b[8]) * 128 + b[9] + 10);
  return n == static_cast<std::int64_t>(kHeaderSize) && std::memcmp(b, "ID3", 3) == 0 && b[3] == 3 &&
         tag.tagSize > 0 && tag.tagSize <= tag.fileLength;
}

bool ReadId3v2Tag(const File& file, Id3v2Tag& tag) {
  if (!ReadId3v2Header(file, tag)) return false;
  BufferedReader reader(file, 16 * 1024);
  reader.Seek(kHeaderSize);
  std::string text;
  // Every pass moves at least 11 bytes on, so the walk ends within the tag.
  while (reader.Tell() <= tag.tagSize) {
    unsigned char frame[kHeaderSize];
    if (reader.Read(frame, kHeaderSize) < kHeaderSize) break;
    std::int32_t size = SignedBigEndian32(frame + 4);
    if (size < 1) break;  // the padding after the frames
    int index = FrameIndexOf(frame);
    if (index < 0) {
      reader.Seek(reader.Tell() + size);
      continue;
    }
    // The prefix is skipped unread; a frame shorter than it is overread.
    int prefix = Id3FrameTable[static_cast<std::size_t>(index)].prefixLength;
    unsigned char skipped[5];
    if (reader.Read(skipped, static_cast<std::size_t>(prefix)) < static_cast<std::size_t>(prefix)) break;
    if (size - prefix >= 1) {
      bool whole = ReadText(reader, size - prefix, text);
      tag.frameTexts[static_cast<std::size_t>(index)] = FromAnsi(text);
      if (!whole) break;
    }
  }
  return true;
}

bool ReadId3v2Tag(const Path& path, Id3v2Tag& tag) {
  auto file = File::Open(path, File::Access::Read);
  return file && ReadId3v2Tag(*file, tag);
}

int GenreFromText(std::string_view text) {
  auto closeAt = [&](std::size_t i) { return i < text.size() && text[i] == ')'; };
  if (!text.empty() && text[0] == '(' && (closeAt(2) || closeAt(3) || closeAt(4))) {
    std::size_t close = text.find(')', 1);
    int number = ParseLeadingInteger(text.substr(1, std::min<std::size_t>(close - 1, 3)));
    return number > 148 ? 148 : number;
  }
  for (int genre = 0; genre < kGenreCount; ++genre) {
    if (GenreName(genre) == text) return genre;
  }
  return 12;
}

}  // namespace audioinfo
