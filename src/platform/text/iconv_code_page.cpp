#include "platform/text/iconv_code_page.h"

#ifndef _WIN32

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/text/utf.h"

namespace audioinfo {
namespace {

struct CodePageName {
  std::uint32_t codePage;
  const char* name;
};

constexpr CodePageName kCodePageNames[] = {
    {874, "WINDOWS-874"},  {932, "CP932"},        {936, "CP936"},        {949, "CP949"},
    {950, "CP950"},        {1250, "CP1250"},      {1251, "CP1251"},      {1253, "CP1253"},
    {1254, "CP1254"},      {1255, "CP1255"},      {1256, "CP1256"},      {1257, "CP1257"},
    {1258, "CP1258"},      {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
};

// Code pages whose iconv decoder composes base letters with combining marks.
bool DecodesCombining(std::uint32_t codePage) { return codePage == 1255 || codePage == 1258; }

const char* const kNativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// One conversion through a descriptor into a growing buffer of Unit.
template <class Text>
class Conversion {
 public:
  using Unit = typename Text::value_type;

  Conversion(iconv_t cd, std::size_t expectedUnits) : cd_(cd) { out_.resize(expectedUnits + 8); }

  // Converts as much as iconv can; returns false when it stops at input it
  // can't convert (in_ then points at it).
  bool Run(const char*& in, std::size_t& inLeft) {
    while (inLeft > 0) {
      char* source = const_cast<char*>(in);
      std::size_t result = Step(&source, &inLeft);
      in = source;
      if (result != kFailed) return true;
      if (errno != E2BIG) return false;
      Grow();
    }
    return true;
  }

  // Writes out what the descriptor holds back (a character that might still
  // combine with the next) and returns it to its initial state.
  void Flush() {
    while (Step(nullptr, nullptr) == kFailed && errno == E2BIG) Grow();
  }

  void Append(Unit unit) {
    if (RoomInBytes() < sizeof(Unit)) Grow();
    std::memcpy(Base() + used_, &unit, sizeof(Unit));
    used_ += sizeof(Unit);
  }

  Text Take() {
    out_.resize(used_ / sizeof(Unit));
    return std::move(out_);
  }

 private:
  char* Base() { return reinterpret_cast<char*>(out_.data()); }
  std::size_t RoomInBytes() const { return out_.size() * sizeof(Unit) - used_; }
  void Grow() { out_.resize(out_.size() * 2 + 8); }

  std::size_t Step(char** source, std::size_t* sourceLeft) {
    char* target = Base() + used_;
    std::size_t targetLeft = RoomInBytes();
    std::size_t result = iconv(cd_, source, sourceLeft, &target, &targetLeft);
    used_ = static_cast<std::size_t>(target - Base());
    return result;
  }

  iconv_t cd_;
  Text out_;
  std::size_t used_ = 0;  // bytes of out_ written
};

}  // namespace

const char* IconvCodePageName(std::uint32_t codePage) {
  for (const CodePageName& entry : kCodePageNames) {
    if (entry.codePage == codePage) return entry.name;
  }
  return nullptr;
}

std::unique_ptr<IconvCodePage> IconvCodePage::Open(std::uint32_t codePage) {
  const char* name = IconvCodePageName(codePage);
  if (!name) return nullptr;
  iconv_t decoder = iconv_open(kNativeUtf16, name);
  if (decoder == kNoDescriptor) return nullptr;
  iconv_t encoder = iconv_open(name, kNativeUtf16);
  if (encoder == kNoDescriptor) {
    iconv_close(decoder);
    return nullptr;
  }
  return std::unique_ptr<IconvCodePage>(new IconvCodePage(codePage, decoder, encoder));
}

IconvCodePage::~IconvCodePage() {
  iconv_close(decoder_);
  iconv_close(encoder_);
}

std::u16string IconvCodePage::Decode(std::string_view bytes) {
  // iconv would combine a letter with the marks after it (Hebrew points,
  // Vietnamese tones) into one precomposed character, which is written back
  // as other bytes. One byte at a time, each byte stays its own character.
  return Convert(bytes, DecodesCombining(codePage_));
}

std::string IconvCodePage::Encode(std::u16string_view text, char replacement) {
  bool lacking = false;
  std::string bytes = Convert(text, replacement, lacking);
  if (!lacking && Convert(bytes, false) == text) return bytes;
  // A character the code page lacks, or one iconv writes as a look-alike
  // (CP932 writes U+00A5 YEN SIGN as 0x5C, the backslash): each character on its
  // own, and those whose bytes do not read back as them become replacement.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    std::u16string_view character = text.substr(i, length);
    lacking = false;
    std::string characterBytes = Convert(character, replacement, lacking);
    if (lacking || Convert(characterBytes, false) != character) {
      out += replacement;
    } else {
      out += characterBytes;
    }
    i += length;
  }
  return out;
}

std::u16string IconvCodePage::Convert(std::string_view bytes, bool byteByByte) {
  Conversion<std::u16string> conversion(decoder_, bytes.size());
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  std::size_t step = byteByByte ? 1 : inLeft;
  while (inLeft > 0) {
    std::size_t stepLeft = std::min(step, inLeft);
    std::size_t rest = inLeft - stepLeft;
    if (!conversion.Run(in, stepLeft)) {
      if (errno != EILSEQ && errno != EINVAL) break;
      // An invalid or cut sequence: one replacement for its first byte, then
      // go on with the next byte.
      conversion.Flush();
      conversion.Append(u'\uFFFD');
      ++in;
      --stepLeft;
    }
    inLeft = rest + stepLeft;
    if (byteByByte) conversion.Flush();
  }
  conversion.Flush();
  return conversion.Take();
}

std::string IconvCodePage::Convert(std::u16string_view text, char replacement, bool& lacking) {
  Conversion<std::string> conversion(encoder_, text.size() * 2);
  const char* in = reinterpret_cast<const char*>(text.data());
  std::size_t inLeft = text.size() * sizeof(char16_t);
  while (!conversion.Run(in, inLeft)) {
    if ((errno != EILSEQ && errno != EINVAL) || inLeft < sizeof(char16_t)) break;
    // A character the code page lacks, or an unpaired surrogate.
    lacking = true;
    conversion.Flush();
    conversion.Append(replacement);
    char16_t units[2] = {};
    std::memcpy(units, in, std::min(inLeft, sizeof(units)));
    bool pair = inLeft >= sizeof(units) && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]);
    std::size_t skip = (pair ? 2 : 1) * sizeof(char16_t);
    in += skip;
    inLeft -= skip;
  }
  conversion.Flush();
  return conversion.Take();
}

}  // namespace audioinfo

#endif  // _WIN32
