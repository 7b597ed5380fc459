// SHA-256 (FIPS 180-4) of a byte string, as lowercase hex: the fingerprint
// the tool and the catalog give a picture's image, so that two files' covers
// compare without their data.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace audioinfo {

std::string Sha256Hex(std::span<const std::uint8_t> data);

}  // namespace audioinfo
