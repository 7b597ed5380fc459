// Lists that name the formats, checked against the format rows: a new row
// that a list leaves out fails here, not in a user's shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/format_registry.h"
#include "platform/text.h"
#include "server/member_docs.h"

namespace audioinfo {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives empty text; the tests that cut a section out of it then stop
// at their check for an empty one.
std::string Read(const std::string& relative) {
  std::ifstream in(std::string(AUDIOINFO_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Extension(std::u16string_view extension) { return Utf16ToUtf8(std::u16string(extension)); }

// Changes ASCII letters only: 'a' (97) less 32 is 'A' (65), while digits and other bytes stay.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

// The text between the first match of start and the next match of end.
std::string Between(const std::string& text, const std::string& start, const std::string& end) {
  auto from = text.find(start);
  if (from == std::string::npos) return {};
  // Searching past start keeps an end inside start itself from matching. The result keeps start
  // and leaves end out: from "a[b]c", "[" and "]" give "[b". Without an end it runs to the end of
  // the text.
  auto to = text.find(end, from + start.size());
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(FormatLists, BashCompletionOffersEveryExtension) {
  std::string pattern = Between(Read("tools/audioinfo/audioinfo.bash"), "local audio='@(", ")'");
  ASSERT_FALSE(pattern.empty());
  // The opening words are cut off and a bar put at each end, so the first and last choices are
  // framed like the rest: mp3|wav becomes |mp3|wav|, where |mp| is not found.
  pattern = "|" + pattern.substr(std::string("local audio='@(").size()) + "|";
  for (const FormatRow* row : FormatRows()) {
    for (std::u16string_view e : row->extensions) {
      const std::string bare = Extension(e).substr(1);
      EXPECT_NE(pattern.find("|" + bare + "|"), std::string::npos) << bare << " of " << row->name;
      EXPECT_NE(pattern.find("|" + Upper(bare)), std::string::npos) << Upper(bare) << " of " << row->name;
    }
  }
}

TEST(FormatLists, ManPageAndReadmeNameEveryExtension) {
  // The quoted words are anchors: when either text is reworded there, its section comes back empty
  // and the test stops at the checks below.
  const std::string man = Between(Read("tools/audioinfo/audioinfo.1"), "The extension of a name selects", ").");
  const std::string readme = Between(Read("README.md"), "The extension chooses the reader", ").");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(readme.empty());
  for (const FormatRow* row : FormatRows()) {
    for (std::u16string_view e : row->extensions) {
      // Inside a regex the dot and the plus need a backslash: .mp+ becomes \.mp\+, so the dot
      // can't match just any character.
      const std::string extension = Extension(e);
      // The man page escapes nothing in these; a word boundary ends each.
      EXPECT_TRUE(std::regex_search(man, std::regex(std::regex_replace(extension, std::regex(R"([.+])"), R"(\$&)") +
                                                    R"(([ ,)]|$))")))
          << extension << " of " << row->name << " in the man page";
      EXPECT_NE(readme.find("`" + extension + "`"), std::string::npos) << extension << " of " << row->name << " in README";
    }
  }
}

TEST(FormatLists, TheTypePropertysDocListsEveryType) {
  const std::string doc(server::MemberDescription(29));
  for (const FormatRow* row : FormatRows()) {
    // The number is matched with the name, so a type whose number changes fails here until the doc
    // follows.
    EXPECT_NE(doc.find(std::string(row->typeName) + " (" + std::to_string(row->type) + ")"), std::string::npos)
        << row->typeName;
  }
}

TEST(FormatLists, ReadmeLayoutNamesEveryFolderOfSrcAndEveryFormatFolder) {
  const std::string layout = Between(Read("README.md"), "## Layout", "\n```\n\n");
  ASSERT_FALSE(layout.empty());
  for (const auto& entry : fs::directory_iterator(std::string(AUDIOINFO_SOURCE_DIR) + "/src")) {
    if (!entry.is_directory()) continue;
    // The closing slash keeps a longer name from standing in: src/core/ is not found in
    // src/core2/.
    const std::string folder = "src/" + entry.path().filename().string() + "/";
    EXPECT_NE(layout.find(folder), std::string::npos) << folder;
  }
  // Narrowed to the part from src/formats/ up to the next line that starts with src/, so a format
  // named elsewhere in the layout doesn't count.
  const std::string formats = Between(layout, "src/formats/", "\nsrc/");
  for (const auto& entry : fs::directory_iterator(std::string(AUDIOINFO_SOURCE_DIR) + "/src/formats")) {
    const std::string folder = entry.path().filename().string();
    EXPECT_TRUE(std::regex_search(formats, std::regex("\\b" + folder + "\\b"))) << "src/formats/" << folder;
  }
}

// The object and the dispatcher know formats only through their rows.
TEST(FormatLists, CoreNamesNoFormat) {
  for (const auto& entry : fs::directory_iterator(std::string(AUDIOINFO_SOURCE_DIR) + "/src/core")) {
    const std::string name = entry.path().filename().string();
    if (name == "format_registry.cpp") continue;  // the list of the rows
    // Searched as plain text, so a type name in a comment fails as well as one in code.
    const std::string text = Read("src/core/" + name);
    EXPECT_EQ(text.find("#include \"formats/"), std::string::npos) << name;
    for (const FormatRow* row : FormatRows()) {
      EXPECT_FALSE(std::regex_search(text, std::regex("\\b" + std::string(row->typeName) + "\\b")))
          << name << " names " << row->typeName;
    }
  }
}

}  // namespace
}  // namespace audioinfo
