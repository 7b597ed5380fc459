#include "library/json_line.h"

#include <charconv>
#include <cmath>

namespace audioinfo::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscape(std::string& out, unsigned value) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The length of the valid UTF-8 sequence at the start of text, 0 when its
// first byte does not begin one (stray continuation, cut or overlong
// sequence, surrogate, past U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (overlong || surrogate || value > 0x10FFFF) return 0;
  return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // A run of printable ASCII goes in at once.
    std::size_t run = i;
    while (run < text.size()) {
      const auto b = static_cast<unsigned char>(text[run]);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++run;
    }
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t length = Utf8SequenceLength(text.substr(i));
      if (length == 0) {
        AppendEscape(out, 0xDC00u + c);
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          AppendEscape(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

void JsonLineWriter::Separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_) out_ += ", ";
  first_ = false;
}

void JsonLineWriter::BeginObject() {
  Separate();
  out_ += '{';
  first_ = true;
}

void JsonLineWriter::EndObject() {
  out_ += '}';
  first_ = false;
}

void JsonLineWriter::BeginArray() {
  Separate();
  out_ += '[';
  first_ = true;
}

void JsonLineWriter::EndArray() {
  out_ += ']';
  first_ = false;
}

void JsonLineWriter::Key(std::string_view name) {
  Separate();
  AppendJsonString(out_, name);
  out_ += ": ";
  afterKey_ = true;
}

void JsonLineWriter::Number(std::int64_t value) {
  Separate();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void JsonLineWriter::Real(double value) {
  if (!std::isfinite(value)) return Null();
  Separate();
  char digits[32];
  const std::string_view text(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
  out_ += text;
  // A whole number still reads as a real: 3.0, not 3.
  if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
}

void JsonLineWriter::Null() {
  Separate();
  out_ += "null";
}

void JsonLineWriter::Bool(bool value) {
  Separate();
  out_ += value ? "true" : "false";
}

void JsonLineWriter::String(std::string_view text) {
  Separate();
  AppendJsonString(out_, text);
}

}  // namespace audioinfo::cli
