/*
 * Converts text between UTF-8, UTF-16 and UTF-16 stored as bytes, and checks whether bytes are
 * valid UTF-8. DecodeUtf8Sequence is the one place that judges a sequence; the UTF-8 converter and
 * the validity checks advance by the length it returns and treat length 0 as a bad byte. The
 * converters copy a leading ASCII run in bulk and then go on character by character. Bad input
 * becomes U+FFFD instead of stopping a conversion.
 */
#include "platform/text/utf.h"

#include "platform/bytes.h"

namespace audioinfo {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The sequence length that a lead byte announces; 0 for bytes that lead none.
std::size_t AnnouncedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // Continuation bytes 0x80..0xBF and the bytes 0xF8..0xFF.
  return 0;
}

std::u16string DecodeUnits(std::span<const std::uint8_t> bytes, ByteOrder order) {
  std::u16string text;
  std::size_t count = bytes.size() / 2;
  text.reserve(count);
  const auto load = order == ByteOrder::Little ? LoadLe16 : LoadBe16;
  for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char16_t>(load(bytes.data() + 2 * i)));
  return text;
}

void AppendUnit(std::vector<std::uint8_t>& out, char16_t c, ByteOrder order) {
  std::uint8_t unit[2];
  if (order == ByteOrder::Little) StoreLe16(unit, c);
  else StoreBe16(unit, c);
  out.insert(out.end(), unit, unit + 2);
}

}  // namespace

// Without a zero, find gives npos, and substr then keeps the whole text.
std::u16string_view UpToFirstZero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }
std::string_view UpToFirstZero(std::string_view text) { return text.substr(0, text.find('\0')); }

Utf8Sequence DecodeUtf8Sequence(std::string_view bytes) {
  if (bytes.empty()) return {};
  auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = AnnouncedLength(lead);
  if (length == 1) return {lead, 1};
  // Checked before the loop, so that bytes[k] stays inside the view when a sequence is cut short.
  if (length == 0 || length > bytes.size()) return {};
  // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3 and 0x07 for 4.
  // E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(bytes[k]);
    if ((next & 0xC0) != 0x80) return {};
    value = (value << 6) | (next & 0x3F);
  }
  // Smallest value that needs each length, indexed by length. C0 80 decodes to 0, below 0x80, and
  // is refused as overlong; otherwise one character could have several spellings.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// A char past 0x7F is negative as a signed char, and huge as an unsigned
// number: it ends the run as any other non-ASCII unit.
template <typename Out, typename In>
std::size_t AppendAscii(Out& out, In text) {
  // Counts the run first, so that out is resized once and then filled by index.
  std::size_t n = 0;
  while (n < text.size() && static_cast<std::uint32_t>(text[n]) < 0x80) ++n;
  const std::size_t at = out.size();
  out.resize(at + n);
  for (std::size_t i = 0; i < n; ++i) out[at + i] = static_cast<typename Out::value_type>(text[i]);
  return n;
}

}  // namespace

std::size_t AppendAsciiRun(std::string& out, std::u16string_view text) { return AppendAscii(out, text); }

std::size_t AppendAsciiRun(std::u16string& out, std::string_view text) { return AppendAscii(out, text); }

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    // U+1F600 leaves 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, which gives the
    // pair D83D DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  // Enough for any input: a sequence of up to three bytes or a bad byte gives one unit, and a
  // four-byte sequence gives two.
  out.reserve(in.size());
  std::size_t i = AppendAsciiRun(out, in);
  while (i < in.size()) {
    Utf8Sequence sequence = DecodeUtf8Sequence(in.substr(i));
    if (sequence.length == 0) {
      out += kReplacement;
      // Only the one byte is passed, so the bytes after it get their own chance to decode: E2 82
      // 41 becomes two U+FFFD and then 'A'.
      ++i;
    } else {
      AppendUtf16(out, sequence.codePoint);
      i += sequence.length;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  AppendUtf16AsUtf8(out, in);
  return out;
}

void AppendUtf16AsUtf8(std::string& out, std::u16string_view in) {
  // Exact for ASCII; other text may need up to three bytes per unit, and the string then grows.
  out.reserve(out.size() + in.size());
  for (std::size_t i = AppendAsciiRun(out, in); i < in.size(); ++i) {
    char16_t c = in[i];
    if (IsHighSurrogate(c) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
      // The inverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low
      // half is then skipped, or it would be written again as U+FFFD.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(in[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, IsSurrogate(c) ? kReplacement : c);
    }
  }
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // ASCII bytes are valid by themselves and skip the call to the decoder.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = DecodeUtf8Sequence(bytes.substr(i)).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsMultiByteUtf8(std::string_view bytes) {
  bool beyondAscii = false;
  for (char b : bytes) beyondAscii = beyondAscii || static_cast<unsigned char>(b) >= 0x80;
  // Validity is checked only when a byte beyond ASCII was seen. A lone 0xE9, an 8-bit letter,
  // fails here because its continuation bytes are missing.
  return beyondAscii && IsValidUtf8(bytes);
}

std::u16string DecodeUtf16(std::span<const std::uint8_t> bytes, ByteOrder orderWithoutBom) {
  // The size test guards the two reads, so empty or one-byte input falls through to the last line
  // and gives empty text.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return DecodeUnits(bytes.subspan(2), ByteOrder::Little);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return DecodeUnits(bytes.subspan(2), ByteOrder::Big);
  return DecodeUnits(bytes, orderWithoutBom);
}

// FF FE at the start stays in the text as U+FEFF.
std::u16string DecodeUtf16Le(std::span<const std::uint8_t> bytes) { return DecodeUnits(bytes, ByteOrder::Little); }
std::u16string DecodeUtf16Be(std::span<const std::uint8_t> bytes) { return DecodeUnits(bytes, ByteOrder::Big); }

void AppendUtf16(std::vector<std::uint8_t>& out, std::u16string_view text, ByteOrder order, bool withBom) {
  out.reserve(out.size() + 2 * (text.size() + (withBom ? 1 : 0)));
  // The mark goes through the same byte order as the text, giving FF FE or FE FF, which
  // DecodeUtf16 recognizes when reading it back.
  if (withBom) AppendUnit(out, 0xFEFF, order);
  for (char16_t c : text) AppendUnit(out, c, order);
}

}  // namespace audioinfo
