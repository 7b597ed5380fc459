// Fuzzes automation dispatch: sequences of GetIDsOfNames and Invoke calls
// with any identifiers, flags, argument counts, named arguments and variant
// values. File names are all in a folder that does not exist, so no call
// touches a real file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "audioinfo/error_info.h"
#include "server/dispatcher.h"

namespace {

// Turns the input into at most 64 dispatch calls on one object, whose state carries over from call
// to call. Bytes hands out the input front to back and gives zeros once it runs out, so decoding a
// call can stop nowhere halfway. Text and Value build names and arguments from those bytes. What
// the calls return is not checked; a run fails only by crashing or tripping a sanitizer.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  std::int32_t Next32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Next();
    return static_cast<std::int32_t>(v);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Value picks from these with % 7, so the count there must follow this list.
const char16_t* const kNames[] = {u"/nonexistent-audioinfo-fuzz/a.wav", u"/nonexistent-audioinfo-fuzz/a.mp3",
                                  u"/nonexistent-audioinfo-fuzz/a.ogg", u"/nonexistent-audioinfo-fuzz/a.mpc",
                                  u"/nonexistent-audioinfo-fuzz/a.avi", u"/nonexistent-audioinfo-fuzz/a.wma",
                                  u"/nonexistent-audioinfo-fuzz/a"};

std::u16string Text(Bytes& in) {
  std::u16string text;
  std::size_t length = in.Next() % 24;
  for (std::size_t i = 0; i < length; ++i) {
    // Byte 35 gives index 13, the 'T'; bytes from 128 up give units 16768 to 33405, beyond ASCII
    // and below the surrogates.
    std::uint8_t b = in.Next();
    // Mostly digits, signs and spaces, so that numeric conversions get exercised.
    text += b < 128 ? static_cast<char16_t>(u"0123456789 -+TrueFalse"[b % 22]) : static_cast<char16_t>(b * 131);
  }
  return text;
}

// With fileName set, every non-null string comes from kNames, which keeps fuzzed text from naming
// a real file. The other kinds stay possible, so file methods also see wrong types.
audioinfo::server::Variant Value(Bytes& in, bool fileName) {
  using audioinfo::server::Variant;
  switch (in.Next() % 8) {
    case 0:
      return Variant{};
    case 1:
      return Variant::I2(static_cast<std::int16_t>(in.Next32()));
    case 2:
      return Variant::I4(in.Next32());
    case 3:
      return Variant::Bool(static_cast<std::int16_t>(in.Next32()));
    case 4:
      return Variant::Missing();
    case 5:
      return Variant{audioinfo::server::VarType::Error, in.Next32(), {}};
    case 6:
      return Variant::Bstr(std::nullopt);
    default:
      return Variant::Bstr(fileName ? std::u16string(kNames[in.Next() % 7]) : Text(in));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace audioinfo::server;
  Bytes in(data, size);
  audioinfo::AudioInformation2 object;
  for (int call = 0; call < 64 && in.More(); ++call) {
    std::uint8_t op = in.Next();
    if (op % 8 == 0) {
      std::u16string name = Text(in);
      std::u16string parameter = Text(in);
      std::u16string_view names[] = {name, parameter};
      std::int32_t ids[2] = {};
      GetIDsOfNames(names, ids);
      continue;
    }
    // Gives -2 to 87, so negative ids are tried too.
    std::int32_t dispid = static_cast<std::int32_t>(in.Next() % 90) - 2;
    std::uint16_t flags = in.Next() & 0x0F;
    // The file methods and probes get names that can't be opened.
    bool fileMethod = dispid >= 1 && dispid <= 11;
    std::size_t count = in.Next() % 12;
    // At most two arguments are named, and never more than count: with count 5, byte 10 gives 10 %
    // 6 = 4, then 4 % 3 = 1.
    std::size_t named = count == 0 ? 0 : in.Next() % (count + 1) % 3;
    std::vector<Variant> args;
    for (std::size_t i = 0; i < count; ++i) args.push_back(Value(in, fileMethod));
    std::vector<std::int32_t> namedIds;
    // Ids run from -4 to 9 and may repeat or match no parameter.
    for (std::size_t i = 0; i < named; ++i) namedIds.push_back(static_cast<std::int32_t>(in.Next() % 14) - 4);
    Variant result;
    ExcepInfo excep;
    std::uint32_t argErr = 0;
    // A byte divisible by 4 passes null for the result or the exception info, as callers that want
    // neither may do.
    Invoke(object, dispid, flags, DispParams{args, namedIds}, in.Next() % 4 ? &result : nullptr,
           in.Next() % 4 ? &excep : nullptr, &argErr);
  }
  audioinfo::GetErrorInfo();
  return 0;
}
