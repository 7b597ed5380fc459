// Base64 (RFC 4648, the standard alphabet with '=' padding), as Vorbis
// comments carry pictures in it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace audioinfo {

std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// The bytes of a base64 text. Line breaks and spaces between the groups are
// skipped (some writers wrap the text); padding may be left out. None for
// any other character or a group cut to one character.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace audioinfo
