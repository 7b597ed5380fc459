// The README's table of formats lists every row of the registry with its
// type value, name and extensions, and no row the registry lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/format_registry.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

// Cells as the README writes them, so typeName keeps its backquotes.
struct TableRow {
  std::string typeName, extensions;
};

// "| 7 | `FileTypeFlac` | FLAC | .flac | yes | yes |" rows, by type value.
std::map<int, TableRow> ReadmeTable() {
  // A README that can't be opened gives an empty table, which the test's check for type 0 catches.
  std::ifstream in(std::string(AUDIOINFO_SOURCE_DIR) + "/README.md");
  std::map<int, TableRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) != 0 || line.find("`FileType") == std::string::npos) continue;
    std::vector<std::string> cells;
    // Dropping the leading bar makes the type value the first cell. The row above splits into
    // \"7\", the type name, \"FLAC\" and \".flac\", so cells 1 and 3 are the ones kept.
    std::stringstream cellsIn(line.substr(1));
    for (std::string cell; std::getline(cellsIn, cell, '|');) {
      const auto first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    // Also guards std::stoi, which throws on text without a number.
    if (cells.size() < 4 || cells[0].empty() || !std::isdigit(static_cast<unsigned char>(cells[0][0]))) continue;
    rows[std::stoi(cells[0])] = {cells[1], cells[3]};
  }
  return rows;
}

TEST(FormatsTable, TheReadmeListsEveryFormatRow) {
  std::map<int, TableRow> table = ReadmeTable();
  // Type 0 stands in the README but has no registry row, so it is checked and removed by hand
  // before the loop.
  ASSERT_TRUE(table.count(0));
  EXPECT_EQ(table[0].typeName, "`FileTypeNone`");
  table.erase(0);
  for (const FormatRow* row : FormatRows()) {
    SCOPED_TRACE(std::string(row->typeName));
    ASSERT_TRUE(table.count(row->type)) << "README's formats table lacks type " << row->type;
    EXPECT_EQ(table[row->type].typeName, "`" + std::string(row->typeName) + "`");
    std::string extensions;
    for (std::u16string_view extension : row->extensions) {
      // Joined by single spaces in the registry's order, so the README must list them in that
      // order too.
      extensions += (extensions.empty() ? "" : " ") + Utf16ToUtf8(extension);
    }
    if (extensions.empty()) {
      EXPECT_EQ(table[row->type].extensions.rfind("(by content", 0), 0u) << "a format found by content alone";
    } else {
      EXPECT_EQ(table[row->type].extensions, extensions);
    }
    // What is left after the loop are README rows without a registry row.
    table.erase(row->type);
  }
  EXPECT_TRUE(table.empty()) << "README lists a type the registry has no row for";
}

}  // namespace
}  // namespace audioinfo
