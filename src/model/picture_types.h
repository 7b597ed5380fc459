// The names of the picture types (tags.h's PictureType), as the tool and
// the bindings show and take them: "front cover", "band logo", ...
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace audioinfo {

// "other" for a type outside 0..20 (a file may hold any number).
std::string_view PictureTypeName(std::int32_t type);
// A type by its number (0..20) or its name, without regard to case, with
// '-' or '_' for the blanks ("front-cover", "FRONT_COVER").
std::optional<std::int32_t> PictureTypeOf(std::string_view text);

}  // namespace audioinfo
