// UTF-8 and UTF-16 text: conversion between the two, checks, and UTF-16 in
// either byte order as files store it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace audioinfo {

constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The text before its first zero character (all of it when there is none).
std::u16string_view UpToFirstZero(std::u16string_view text);
std::string_view UpToFirstZero(std::string_view text);

// One UTF-8 sequence at the start of bytes. length is 0 when the first byte
// does not begin a valid sequence (a stray continuation byte, a cut or
// overlong sequence, a surrogate or a value past U+10FFFF).
struct Utf8Sequence {
  char32_t codePoint = 0;
  std::size_t length = 0;
};
Utf8Sequence DecodeUtf8Sequence(std::string_view bytes);

// Appends a code point (at most U+10FFFF) in UTF-8, or in UTF-16 as one unit
// or a surrogate pair.
void AppendUtf8(std::string& out, char32_t codePoint);
// Copies the ASCII characters at the start of a text into out (one unit per
// character in either encoding) and tells how many there were: most names
// and tag texts are ASCII, and a run is copied without a look at each.
std::size_t AppendAsciiRun(std::string& out, std::u16string_view text);
std::size_t AppendAsciiRun(std::u16string& out, std::string_view text);
void AppendUtf16(std::u16string& out, char32_t codePoint);

// UTF-8 text as UTF-16; each byte that does not decode becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same appended to out (whose room a caller filling the same strings again keeps).
void AppendUtf16AsUtf8(std::string& out, std::u16string_view utf16);

// Every byte belongs to a valid UTF-8 sequence (true for empty text).
bool IsValidUtf8(std::string_view bytes);
// Valid UTF-8 with at least one sequence beyond ASCII: text that can only be
// UTF-8, as opposed to ASCII (which any code page reads alike) or 8-bit text.
bool IsMultiByteUtf8(std::string_view bytes);

// UTF-16 bytes as text. A leading byte order mark (FF FE or FE FF) chooses
// the order and is dropped; without one the bytes are read in
// orderWithoutBom. An odd last byte is dropped. Zero characters are kept:
// callers cut the text at their own terminators.
std::u16string DecodeUtf16(std::span<const std::uint8_t> bytes, ByteOrder orderWithoutBom);
// The same in one fixed order, where a byte order mark is a character.
std::u16string DecodeUtf16Le(std::span<const std::uint8_t> bytes);
std::u16string DecodeUtf16Be(std::span<const std::uint8_t> bytes);

// Appends text as UTF-16 bytes in the given order, after a byte order mark
// when withBom. No terminator.
void AppendUtf16(std::vector<std::uint8_t>& out, std::u16string_view text, ByteOrder order, bool withBom);

}  // namespace audioinfo
