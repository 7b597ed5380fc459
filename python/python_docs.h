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

// What the binding's mp3TagInfoVersion adds to the interface's: "auto".
inline constexpr std::string_view kTagVersionAutoDoc =
    " Also \"auto\": MPEG files are read by the tag they have (ID3v2 where there is one, else ID3v1) "
    "and a save writes every tag kind the file has; it then reads \"auto\".";

// The module's docstring: what it holds and the file types, from the format rows.
std::string ModuleDocstring();

// The stubs of the module: every member with its Python types and docstring,
// every FileType* constant with a docstring from its format row.
std::string PythonStub(std::string_view version);

}  // namespace audioinfo::server
