// Fuzzes the text toolkit: UTF-8 and UTF-16 decoding, file names, and the
// code pages. The first byte chooses the thread's code page, the rest is the
// text. File names round-trip byte for byte, valid UTF-8 round-trips through
// UTF-16, UTF-16 written and read again gives the same text, and Windows-1252
// gives back every byte.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace {

constexpr std::array<std::uint32_t, 12> kCodePages = {1252, 1251, 1253, 932, 936, 949, 950, 874, 1255, 1258, 28591, 28605};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo;
  if (size == 0) return 0;
  std::uint32_t codePage = kCodePages[data[0] % kCodePages.size()];
  std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  AutomationString name = FromPath(text);
  Check(ToPath(name) == UpToFirstZero(text));

  std::u16string utf16 = Utf8ToUtf16(text);
  if (IsValidUtf8(text)) Check(Utf16ToUtf8(utf16) == text);
  Check(!IsMultiByteUtf8(text) || IsValidUtf8(text));

  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    std::u16string decoded = DecodeUtf16(bytes, order);
    std::vector<std::uint8_t> again;
    AppendUtf16(again, decoded, order, true);
    Check(DecodeUtf16(again, order == ByteOrder::Little ? ByteOrder::Big : ByteOrder::Little) == decoded);
  }

  Check(SetThreadAnsiCodePage(codePage));
  std::u16string read = FromAnsi(text);
  std::string written = ToAnsi(std::u16string_view(read));
  if (codePage == kCodePageWindows1252) Check(written == UpToFirstZero(text));
  CodePageHolds(read);
  ToAnsi(std::u16string_view(DecodeUtf16Le(bytes)));
  SetThreadAnsiCodePage(kCodePageWindows1252);
  return 0;
}
