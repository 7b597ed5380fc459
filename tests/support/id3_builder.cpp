/*
 * Lays out ID3v1 blocks, ID3v2 frames and whole tags as bytes. A test first makes a body with the
 * text, comment, link or picture functions, wraps it in the frame function of the tag's version,
 * joins the frames and passes them to Id3v2TagBytes. The versions differ in identifier length,
 * size encoding and flags, so frames must match the major version given to the tag.
 * ReadId3v2TagsOf goes the other way, through the real reader.
 */
#include "support/id3_builder.h"

#include <algorithm>

#include "platform/byte_source.h"
#include "platform/text.h"

namespace audioinfo::test {
namespace {

// Writes exactly width bytes: longer text is cut, shorter text is filled with pad, and a text that
// fills the field has no terminator. The field must already lie inside out.
void Put(Bytes& out, std::size_t at, const std::string& text, std::size_t width, char pad = 0) {
  for (std::size_t i = 0; i < width; ++i) out[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
}

}  // namespace

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Id3v1Bytes(const Id3v1Fields& f) {
  Bytes out(128, 0);
  Put(out, 0, "TAG", 3);
  Put(out, 3, f.title, 30, f.pad);
  Put(out, 33, f.artist, 30, f.pad);
  Put(out, 63, f.album, 30, f.pad);
  Put(out, 93, f.year, 4, f.pad);
  // ID3v1.1 takes the comment's last two bytes: a zero at 125 marks the track number at 126. With
  // a track, a 30-byte comment therefore loses its last two bytes.
  Put(out, 97, f.comment, f.track ? 28 : 30, f.pad);
  if (f.track) {
    out[125] = 0;
    out[126] = static_cast<std::uint8_t>(f.track);
  }
  out[127] = static_cast<std::uint8_t>(f.genre);
  return out;
}

Bytes Id3v23Frame(std::string_view id, const Bytes& body) {
  Bytes out(id.begin(), id.end());
  auto size = static_cast<std::uint32_t>(body.size());
  // All 8 bits of each size byte count in version 2.3, so a 200-byte body gives 0, 0, 0, 200.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Id3v2TextFrame(std::string_view id, std::string_view text) {
  Bytes body{0};
  body.insert(body.end(), text.begin(), text.end());
  return Id3v23Frame(id, body);
}

Bytes Id3v2CommentFrame(std::string_view text, std::string_view description) {
  Bytes body{0, 'e', 'n', 'g'};
  body.insert(body.end(), description.begin(), description.end());
  body.push_back(0);
  body.insert(body.end(), text.begin(), text.end());
  return Id3v23Frame("COMM", body);
}

Bytes Id3v24Frame(std::string_view id, const Bytes& body, std::uint16_t flags, bool plainSize) {
  Bytes out(id.begin(), id.end());
  auto size = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) {
    // With 7-bit digits a 200-byte body is written 0, 0, 1, 72, as 1 * 128 + 72; the plain form is
    // 0, 0, 0, 200. Below 128 both forms are the same, so only a larger body tells them apart.
    out.push_back(plainSize ? static_cast<std::uint8_t>(size >> (24 - 8 * i))
                            : static_cast<std::uint8_t>((size >> (21 - 7 * i)) & 0x7F));
  }
  out.push_back(static_cast<std::uint8_t>(flags >> 8));
  out.push_back(static_cast<std::uint8_t>(flags));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Id3v22Frame(std::string_view id, const Bytes& body) {
  Bytes out(id.begin(), id.end());
  auto size = static_cast<std::uint32_t>(body.size());
  for (int shift = 16; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

namespace {

void AppendEncoded(Bytes& out, int encoding, std::u16string_view text) {
  // Each call writes its own byte order mark, so in encoding 1 every value, and both the
  // description and the text of a comment, starts with one.
  if (encoding == 1) out.insert(out.end(), {0xFF, 0xFE});
  if (encoding == 1 || encoding == 2) {
    for (char16_t c : text) {
      if (encoding == 1) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
      } else {
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
      }
    }
    return;
  }
  if (encoding == 3) {
    const std::string utf8 = Utf16ToUtf8(text);
    out.insert(out.end(), utf8.begin(), utf8.end());
    return;
  }
  // Keeps the low byte of each unit, which is exact for characters up to 0xFF.
  for (char16_t c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// The terminator is as wide as the encoding's code unit: two zeros for the UTF-16 forms, one for
// the others.
void AppendTerminator(Bytes& out, int encoding) {
  out.push_back(0);
  if (encoding == 1 || encoding == 2) out.push_back(0);
}

}  // namespace

Bytes EncodedText(int encoding, const std::vector<std::u16string>& values) {
  Bytes out{static_cast<std::uint8_t>(encoding)};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Terminators go between values and not after the last. "A" and "B" in encoding 1 give 01, FF
    // FE 41 00, 00 00, FF FE 42 00.
    if (i > 0) AppendTerminator(out, encoding);
    AppendEncoded(out, encoding, values[i]);
  }
  return out;
}

Bytes EncodedComment(int encoding, std::string_view language, std::u16string_view description,
                     std::u16string_view text) {
  Bytes out{static_cast<std::uint8_t>(encoding)};
  out.insert(out.end(), language.begin(), language.end());
  AppendEncoded(out, encoding, description);
  AppendTerminator(out, encoding);
  AppendEncoded(out, encoding, text);
  return out;
}

Bytes EncodedUserLink(int encoding, std::u16string_view description, std::string_view link) {
  Bytes out{static_cast<std::uint8_t>(encoding)};
  AppendEncoded(out, encoding, description);
  AppendTerminator(out, encoding);
  // The encoding covers the description alone; the link's bytes are copied unchanged whatever the
  // encoding.
  out.insert(out.end(), link.begin(), link.end());
  return out;
}

Bytes ZlibStored(const Bytes& data) {
  // The two header bytes, read as one big-endian number, must be a multiple of 31: 0x7801 is 31 *
  // 991.
  Bytes out{0x78, 0x01};
  std::size_t at = 0;
  // The body runs once even for empty data, because a deflate stream needs a final block. A stored
  // block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465.
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
    out.push_back(at + n == data.size() ? 1 : 0);  // the last block's flag, type 0
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    // A stored block repeats its length with all bits inverted, and an inflater rejects the block
    // if the two disagree.
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < data.size());
  // Adler-32 of the uncompressed data, stored high byte first after the last block. A single byte
  // of 1 gives a = 2 and b = 2, so 00 02 00 02; empty data gives 00 00 00 01.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t check = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(check >> shift));
  return out;
}

Bytes ApicBody(std::string_view mime, int type, std::string_view description, const Bytes& image) {
  Bytes body{0};
  body.insert(body.end(), mime.begin(), mime.end());
  body.push_back(0);
  body.push_back(static_cast<std::uint8_t>(type));
  body.insert(body.end(), description.begin(), description.end());
  body.push_back(0);
  body.insert(body.end(), image.begin(), image.end());
  return body;
}

Bytes Unsynchronise(const Bytes& bytes) {
  Bytes out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    // A 0xFF at the very end also gets a zero, as the byte that will follow it isn't known here.
    // FF FB becomes FF 00 FB, and FF 00 becomes FF 00 00.
    if (bytes[i] == 0xFF && (i + 1 == bytes.size() || bytes[i + 1] >= 0xE0 || bytes[i + 1] == 0)) out.push_back(0);
  }
  return out;
}

Bytes Id3v2TagBytes(const Bytes& frames, int padding, int majorVersion, std::uint8_t flags) {
  // The size leaves out the ten-byte header. 200 bytes of frames and 100 of padding make 300,
  // written as the digits 0, 0, 2, 44.
  std::uint32_t size = static_cast<std::uint32_t>(frames.size()) + static_cast<std::uint32_t>(padding);
  const std::array<std::uint8_t, 4> digits = {static_cast<std::uint8_t>((size >> 21) & 0x7F),
                                  static_cast<std::uint8_t>((size >> 14) & 0x7F),
                                  static_cast<std::uint8_t>((size >> 7) & 0x7F), static_cast<std::uint8_t>(size & 0x7F)};
  Bytes body = frames;
  body.insert(body.end(), static_cast<std::size_t>(padding), 0);
  Bytes tag = Id3v2TagBytesRawSize(digits, body, majorVersion);
  // Only the header's flag byte changes. A flag such as unsynchronisation isn't applied to the
  // frames here, so the caller passes frames that already match it.
  tag[5] = flags;
  return tag;
}

// The size bytes aren't compared with the body, so a tag can claim more or less than it holds, or
// use digits above 0x7F.
Bytes Id3v2TagBytesRawSize(std::array<std::uint8_t, 4> sizeBytes, const Bytes& body, int majorVersion) {
  Bytes out{'I', 'D', '3', static_cast<std::uint8_t>(majorVersion), 0, 0};
  for (std::uint8_t b : sizeBytes) out.push_back(b);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<Id3v2Tag> ReadId3v2TagsOf(const Bytes& bytes, Id3v2Bodies bodies) {
  MemoryByteSource source(bytes);
  Diagnostics quiet;
  std::vector<Id3v2Tag> tags;
  for (const Id3v2Place& place : LocateId3v2Tags(source, quiet)) {
    // A place whose tag can't be read is left out, so the result can be shorter than the list of
    // places. The findings go to a local object and are dropped.
    std::optional<Id3v2Tag> tag = ReadId3v2Tag(source, place, bodies, quiet);
    if (tag) tags.push_back(std::move(*tag));
  }
  return tags;
}

}  // namespace audioinfo::test
