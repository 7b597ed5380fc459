// The README's tag table and the bash completion's tag names are the tag
// name table's (model/tag_names.cpp): a row added there fails here until
// the docs have it. The expected table is printed on a failure, ready to
// paste.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model/tag_names.h"

namespace audioinfo {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(std::string(AUDIOINFO_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A table cell: each spelling in backticks, "#1"/"#2" as the number and the
// total of an n/t value, alternatives with " or ".
std::string CellText(std::string_view cell, TagFamily family) {
  if (cell.empty()) {
    const bool freeForm = family != TagFamily::RiffInfo && family != TagFamily::Aiff;
    return freeForm ? "(free-form)" : "-";
  }
  std::string out;
  while (!cell.empty()) {
    const std::size_t bar = cell.find('|');
    std::string_view spelling = cell.substr(0, bar);
    std::string part;
    if (spelling.size() > 2 && spelling[spelling.size() - 2] == '#') {
      part = spelling.back() == '1' ? " (n of n/t)" : " (t of n/t)";
      spelling.remove_suffix(2);
    }
    out += (out.empty() ? "" : " or ") + ("`" + std::string(spelling) + "`") + part;
    cell = bar == std::string_view::npos ? std::string_view() : cell.substr(bar + 1);
  }
  return out;
}

std::string ExpectedTable() {
  std::string out = "| unified name |";
  std::string rule = "| --- |";
  for (TagFamily family : kTagTableFamilies) {
    out += " " + std::string(TagFamilyName(family)) + " |";
    rule += " --- |";
  }
  out += "\n" + rule + "\n";
  for (const TagNameRow& row : TagNameTable()) {
    out += "| `" + std::string(row.unified) + "` |";
    for (std::size_t i = 0; i < kTagTableFamilies.size(); ++i) out += " " + CellText(row.native[i], kTagTableFamilies[i]) + " |";
    out += "\n";
  }
  return out;
}

TEST(TagTableDocs, TheReadmeHasTheTableOfTagNames) {
  const std::string expected = ExpectedTable();
  EXPECT_NE(ReadText("README.md").find(expected), std::string::npos) << "README.md's tag table should be:\n" << expected;
}

TEST(TagTableDocs, TheBashCompletionOffersEveryUnifiedName) {
  const std::string completion = ReadText("tools/audioinfo/audioinfo.bash");
  const std::size_t begin = completion.find("_audioinfo_tag_names() {");
  ASSERT_NE(begin, std::string::npos);
  const std::size_t open = completion.find('"', begin), close = completion.find('"', open + 1);
  std::stringstream words(completion.substr(open + 1, close - open - 1));
  std::vector<std::string> listed;
  for (std::string word; words >> word;) listed.push_back(word);
  std::vector<std::string> table;
  for (const TagNameRow& row : TagNameTable()) table.emplace_back(row.unified);
  EXPECT_EQ(listed, table);
}

}  // namespace
}  // namespace audioinfo
