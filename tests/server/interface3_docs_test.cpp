// README's table of IAudioInformation3's members is the interface table's:
// each member's call, kind and description, in slot order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "server/interface_table.h"
#include "server/member_docs.h"

namespace audioinfo::server {
namespace {

// "GetTag(name)", "AddPicture(data, type, mime[, description])", "TagNames".
std::string Call(const Member& m) {
  // A property is spelled as its bare name, without parentheses.
  if (m.kind != MemberKind::Method) return std::string(m.name);
  std::string call = std::string(m.name) + "(";
  bool first = true;
  for (const Parameter& p : m.parameters) {
    // Results are skipped before the separator is handled, so an out parameter leaves no stray
    // comma.
    if (p.direction == Direction::Out) continue;
    // The bracket opens before the comma, which puts the comma inside it: an optional description
    // after mime gives "mime[, description]".
    call += p.optional ? "[" : "";
    call += first ? "" : ", ";
    call += std::string(p.name) + (p.optional ? "]" : "");
    first = false;
  }
  return call + ")";
}

std::string ExpectedTable() {
  std::string table = "| member | kind | what it does |\n|---|---|---|\n";
  for (const Member& m : Interface3Members()) {
    const char* kind = m.kind == MemberKind::Method ? "method" : "property, read only";
    table += "| `" + Call(m) + "` | " + kind + " | " + std::string(MemberDescription(m.dispid)) + " |\n";
  }
  return table;
}

// The comparison is byte for byte, spacing included. A README that can't be opened reads as empty
// text and fails as well, and the failure prints the whole table, ready to paste in.
TEST(Interface3Docs, TheReadmeTableIsTheInterfaceTables) {
  std::ifstream in(std::string(AUDIOINFO_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const std::string table = ExpectedTable();
  EXPECT_NE(readme.find(table), std::string::npos) << "README.md's IAudioInformation3 table is to be:\n" << table;
}

// An empty description would pass the table test if the README's cell were empty too, so it is
// checked separately.
TEST(Interface3Docs, EveryMemberIsDescribed) {
  for (const Member& m : Interface3Members()) EXPECT_FALSE(MemberDescription(m.dispid).empty()) << m.name;
}

}  // namespace
}  // namespace audioinfo::server
