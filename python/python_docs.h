// The Python binding's documentation, made from the interface table: the
// signature lines, the docstrings (the table's help string and the member's
// description) and the text of the type stubs, audioinformation2.pyi.
#pragma once

#include <string>
#include <string_view>

#include "server/interface_table.h"

namespace audioinfo::server {

// "InsertCue(Position, Length, Label, Note='', Text='', Language=0, ...)"
std::string PythonSignature(const Member& method);

// The signature, then "method InsertCue: <what it does> Returns ...".
std::string MethodDocstring(const Member& method);
// "property Frequency (read-only): <what it holds>".
std::string PropertyDocstring(const Member& getter, const Member* putter);

// The stubs of the module: every member with its Python types and docstring.
std::string PythonStub(std::string_view version);

}  // namespace audioinfo::server
