#include "support/id3_builder.h"

#include <algorithm>

namespace audioinfo::test {
namespace {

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
  Put(out, 97, f.comment, f.track ? 28 : 30, f.pad);
  if (f.track) {
    out[125] = 0;
    out[126] = static_cast<std::uint8_t>(f.track);
  }
  out[127] = static_cast<std::uint8_t>(f.genre);
  return out;
}

Bytes Id3v2Frame(std::string_view id, const Bytes& body) {
  Bytes out(id.begin(), id.end());
  auto size = static_cast<std::uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Id3v2TextFrame(std::string_view id, std::string_view text) {
  Bytes body{0};
  body.insert(body.end(), text.begin(), text.end());
  return Id3v2Frame(id, body);
}

Bytes Id3v2CommentFrame(std::string_view text, std::string_view description) {
  Bytes body{0, 'e', 'n', 'g'};
  body.insert(body.end(), description.begin(), description.end());
  body.push_back(0);
  body.insert(body.end(), text.begin(), text.end());
  return Id3v2Frame("COMM", body);
}

Bytes Id3v2TagBytes(const Bytes& frames, int padding, int majorVersion) {
  std::uint32_t size = static_cast<std::uint32_t>(frames.size()) + static_cast<std::uint32_t>(padding);
  const std::array<std::uint8_t, 4> digits = {static_cast<std::uint8_t>((size >> 21) & 0x7F),
                                  static_cast<std::uint8_t>((size >> 14) & 0x7F),
                                  static_cast<std::uint8_t>((size >> 7) & 0x7F), static_cast<std::uint8_t>(size & 0x7F)};
  Bytes body = frames;
  body.insert(body.end(), static_cast<std::size_t>(padding), 0);
  return Id3v2TagBytesRawSize(digits, body, majorVersion);
}

Bytes Id3v2TagBytesRawSize(std::array<std::uint8_t, 4> sizeBytes, const Bytes& body, int majorVersion) {
  Bytes out{'I', 'D', '3', static_cast<std::uint8_t>(majorVersion), 0, 0};
  for (std::uint8_t b : sizeBytes) out.push_back(b);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace audioinfo::test
