// A JSON Lines writer that appends straight to a string: compact, with a
// blank after each ':' and ',' as most JSON writers lay a line out. No
// document tree is built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace audioinfo::cli {

class JsonLineWriter {
 public:
  explicit JsonLineWriter(std::string& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // An object member's name; the value follows.
  void Key(std::string_view name);

  void Number(std::int64_t value);
  // The shortest digits that read back as the value, with a point or an
  // exponent; null for NaN and infinities.
  void Real(double value);
  void Null();
  void Bool(bool value);
  // Text as a JSON string. Valid UTF-8 is written as it is; a byte that
  // doesn't belong to a valid sequence (a POSIX file name may hold such
  // bytes) is written as the escaped lone surrogate U+DC80..U+DCFF, which
  // Python's surrogateescape turns back into the same byte.
  void String(std::string_view text);

 private:
  // A ", " before every value of a list or object but the first.
  void Separate();

  std::string& out_;
  bool first_ = true;
  bool afterKey_ = false;
};

// Appends text as a quoted JSON string (the escaping of JsonLineWriter::String).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace audioinfo::cli
