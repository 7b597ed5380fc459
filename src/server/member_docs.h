// What each member of the interface does, in a sentence or two, for the
// documentation that hosts read: the Python binding's docstrings and stubs.
// The IDL keeps the interface's own help strings (HelpString).
#pragma once

#include <cstdint>
#include <string_view>

namespace audioinfo::server {

// The description of the member with this dispatch identifier; empty for an unknown one.
std::string_view MemberDescription(std::int32_t dispid);

}  // namespace audioinfo::server
