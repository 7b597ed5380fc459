/*
 * Converts automation values to the type a parameter expects and gives the texts of dispatch
 * errors. CoerceVariant chooses by target type; numbers and booleans go through NumberOf, which
 * reads texts with ParseInteger, and the result is then checked against the target's range. The
 * output is written only on success, so a failed conversion leaves it alone. Nothing here keeps
 * state between calls.
 */
#include "server/variant.h"

#include <limits>
#include <optional>
#include <string_view>

namespace audioinfo::server {
namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed; a
// no-break space is not trimmed.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// TooLarge is kept apart from NotANumber because the callers treat them differently: an integer
// target overflows, while a boolean target becomes true.
enum class ParseResult { Ok, NotANumber, TooLarge };

// A decimal integer with optional surrounding white space and sign.
ParseResult ParseInteger(std::u16string_view text, std::int64_t& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return ParseResult::NotANumber;
  std::int64_t v = 0;
  bool tooLarge = false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return ParseResult::NotANumber;
    // Stops adding digits once v passes 2^40, so v can't exceed about 1.1 * 10^13 and the 64-bit
    // sum can't overflow. The loop still runs on, so that a stray letter after many digits gives
    // NotANumber rather than TooLarge.
    if (v > (std::int64_t{1} << 40)) {
      tooLarge = true;
    } else {
      v = v * 10 + (c - u'0');
    }
  }
  if (tooLarge) return ParseResult::TooLarge;
  // Written on success only. Text such as "5000000000" is accepted here and refused later by the
  // range check for I4.
  value = negative ? -v : v;
  return ParseResult::Ok;
}

// The value of a variant as a number, or the error of converting it to one.
HRESULT NumberOf(const Variant& from, std::int64_t& value) {
  switch (from.vt) {
    case VarType::Empty:
      value = 0;
      return S_OK;
    case VarType::I2:
    case VarType::I4:
    case VarType::Bool:
      value = from.number;
      return S_OK;
    case VarType::Bstr: {
      // A null text is read as an empty one, which is not a number, so it ends as a type mismatch.
      // An Empty variant, by contrast, counts as 0.
      switch (ParseInteger(from.text ? std::u16string_view(*from.text) : std::u16string_view(), value)) {
        case ParseResult::Ok:
          return S_OK;
        case ParseResult::TooLarge:
          return kDispEOverflow;
        case ParseResult::NotANumber:
          return kDispETypeMismatch;
      }
      return kDispETypeMismatch;
    }
    // This includes an argument left out, which is carried as an Error variant.
    case VarType::Error:
      break;
  }
  return kDispETypeMismatch;
}

// Digits and the minus sign are ASCII, so widening them one by one gives valid UTF-16.
std::u16string DecimalText(std::int32_t v) {
  std::string ascii = std::to_string(v);
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

VarType VarTypeOf(ValueType type) {
  switch (type) {
    case ValueType::Bstr:
      return VarType::Bstr;
    case ValueType::Bool:
      return VarType::Bool;
    case ValueType::I2:
      return VarType::I2;
    case ValueType::I4:
      return VarType::I4;
    case ValueType::Variant:
      break;
  }
  // Reached for ValueType::Variant, which has no single type to carry it.
  return VarType::Empty;
}

HRESULT CoerceVariant(const Variant& from, ValueType to, Variant& out) {
  switch (to) {
    case ValueType::Bstr:
      switch (from.vt) {
        case VarType::Bstr:
          // A null text stays null here, while an Empty variant becomes an empty text.
          out = Variant::Bstr(from.text);
          return S_OK;
        case VarType::Empty:
          out = Variant::Bstr(std::u16string());
          return S_OK;
        case VarType::I2:
        case VarType::I4:
        case VarType::Bool:
          // A boolean is written as its number, so VARIANT_TRUE gives "-1" and not "True".
          out = Variant::Bstr(DecimalText(from.number));
          return S_OK;
        case VarType::Error:
          break;
      }
      return kDispETypeMismatch;
    case ValueType::Bool: {
      // Copied unchanged so that a 1 stays 1 instead of becoming -1.
      if (from.vt == VarType::Bool) {
        out = from;
        return S_OK;
      }
      if (from.vt == VarType::Bstr && from.text) {
        // The words are tried before the number: " TRUE " gives -1, "0" falls through to NumberOf
        // and gives 0, and "yes" is a type mismatch.
        std::u16string_view text = Trim(*from.text);
        if (EqualsIgnoringCase(text, u"true")) {
          out = Variant::Bool(kVariantTrue);
          return S_OK;
        }
        if (EqualsIgnoringCase(text, u"false")) {
          out = Variant::Bool(0);
          return S_OK;
        }
      }
      std::int64_t value = 0;
      HRESULT hr = NumberOf(from, value);
      if (hr == kDispEOverflow) {
        value = 1;  // a number too large for any integer type is still not zero
      } else if (Failed(hr)) {
        return hr;
      }
      out = Variant::Bool(value != 0 ? kVariantTrue : 0);
      return S_OK;
    }
    case ValueType::I2:
    case ValueType::I4: {
      std::int64_t value = 0;
      if (HRESULT hr = NumberOf(from, value); Failed(hr)) return hr;
      if (to == ValueType::I2) {
        // The range is checked on the 64-bit value, before the narrowing cast: "40000" overflows
        // I2, whose maximum is 32767, but fits I4.
        if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
          return kDispEOverflow;
        }
        out = Variant::I2(static_cast<std::int16_t>(value));
      } else {
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
          return kDispEOverflow;
        }
        out = Variant::I4(static_cast<std::int32_t>(value));
      }
      return S_OK;
    }
    case ValueType::Variant:
      break;  // the lists of IAudioInformation3 are the Windows server's
  }
  return kDispETypeMismatch;
}

std::u16string_view DispatchErrorText(HRESULT hr) {
  // HRESULT is signed and these codes have the top bit set, so the switch works on the unsigned
  // value. The views returned point at literals and stay valid.
  switch (static_cast<std::uint32_t>(hr)) {
    case 0x80020001u:
      return u"Unknown interface.";
    case 0x80020003u:
      return u"Member not found.";
    case 0x80020004u:
      return u"Parameter not found.";
    case 0x80020005u:
      return u"Type mismatch.";
    case 0x80020006u:
      return u"Unknown name.";
    case 0x80020007u:
      return u"No named arguments.";
    case 0x80020009u:
      return u"Exception occurred.";
    case 0x8002000Au:
      return u"Out of present range.";
    case 0x8002000Eu:
      return u"Invalid number of parameters.";
    case 0x8002000Fu:
      return u"Parameter not optional.";
    default:
      return {};
  }
}

}  // namespace audioinfo::server
