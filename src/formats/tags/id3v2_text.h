// Text in ID3v2 frames: the encoding byte's four encodings, strings with
// their terminators, and the encoding a writer chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace audioinfo {

enum Id3TextEncoding : std::uint8_t {
  kId3Latin1 = 0,   // 8-bit text, read in the thread's code page
  kId3Utf16 = 1,    // UTF-16 with a byte order mark
  kId3Utf16Be = 2,  // UTF-16 big-endian without one (ID3v2.4)
  kId3Utf8 = 3,     // ID3v2.4
};

// Reads one string after another from encoded bytes; each ends at the
// encoding's terminator (a zero byte, or two zero bytes on a UTF-16 unit
// boundary) or at the end of the bytes.
class Id3StringReader {
 public:
  Id3StringReader(std::uint8_t encoding, ByteSpan bytes) : encoding_(encoding), bytes_(bytes) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::u16string Next();
  // The bytes after the strings read so far (a URL or picture data).
  ByteSpan Rest() const { return bytes_.subspan(std::min(at_, bytes_.size())); }

 private:
  std::uint8_t encoding_;
  ByteSpan bytes_;
  std::size_t at_ = 0;
  // A UTF-16 list's order carries over to strings without a byte order mark;
  // before any mark, big-endian (as ID3v2.4's encoding 2, and as peers read it).
  bool bigEndian_ = true;
};

// Every string of the bytes, the empty ones at the end dropped.
std::vector<std::u16string> DecodeId3Strings(std::uint8_t encoding, ByteSpan bytes);

// The non-empty values from `from` on, joined by "/": how ID3v2.3 writes
// the lists that ID3v2.4 keeps apart.
std::u16string JoinId3Values(const std::vector<std::u16string>& values, std::size_t from = 0);

// What a writer stores text in: ISO-8859-1 when it holds the text and the
// thread's code page spells the text in the same bytes, so that readers of
// either rule agree; UTF-16 with a byte order mark otherwise.
std::uint8_t ChooseId3Encoding(std::u16string_view text);

// Appends text in the encoding (0 or 1), and a terminator when asked.
void AppendId3String(std::vector<std::uint8_t>& out, std::uint8_t encoding, std::u16string_view text,
                     bool terminated);

}  // namespace audioinfo
