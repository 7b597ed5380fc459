// The catalogue of findings against the code that notes them and the README
// that lists them: a new code fails here until it is catalogued.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "model/finding_catalogue.h"

namespace audioinfo {
namespace {

namespace fs = std::filesystem;

// Binary mode leaves line ends untouched, so texts compare byte for byte; a file that can't be
// opened comes back as empty text.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The codes noted in src/: literals in a line that notes a finding.
std::set<std::string> NotedCodes() {
  std::set<std::string> codes;
  // Both patterns have to match on one line: a literal wrapped onto the line after its call is not
  // collected.
  const std::regex noting(R"(Note\(|Problem\(|[Aa]ddDiagnostic\()");
  // A code needs quotes and at least one hyphen: "bad-header" matches, "header" does not. The re
  // delimiter is needed because the pattern holds a bracket followed by a quote, which would end a
  // plain raw string.
  const std::regex code(R"re("([a-z0-9]+(-[a-z0-9]+)+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(std::string(AUDIOINFO_SOURCE_DIR) + "/src")) {
    // The catalogue can't count as a place that notes its own codes, or a stale entry could vouch
    // for itself.
    if (!entry.is_regular_file() || entry.path().filename() == "finding_catalogue.cpp") continue;
    std::istringstream lines(Read(entry.path()));
    for (std::string line; std::getline(lines, line);) {
      if (!std::regex_search(line, noting)) continue;
      for (std::sregex_iterator it(line.begin(), line.end(), code), end; it != end; ++it) codes.insert((*it)[1]);
    }
  }
  return codes;
}

// The README has to hold these rows together, in catalogue order and spelled exactly so.
std::string ExpectedReadmeTable() {
  std::string table = "| Code | Severity | Meaning |\n|---|---|---|\n";
  for (const FindingKind& kind : FindingCatalogue()) {
    table += "| `" + std::string(kind.code) + "` | " + std::string(SeverityName(kind.severity)) + " | " +
             std::string(kind.meaning) + " |\n";
  }
  return table;
}

TEST(FindingCatalogue, EveryNotedCodeIsCatalogued) {
  for (const std::string& code : NotedCodes()) EXPECT_NE(FindingKindOf(code), nullptr) << code;
}

TEST(FindingCatalogue, EveryCataloguedCodeIsNotedSomewhere) {
  const std::set<std::string> noted = NotedCodes();
  for (const FindingKind& kind : FindingCatalogue()) {
    EXPECT_TRUE(noted.count(std::string(kind.code))) << kind.code << " is noted nowhere: remove it";
  }
}

TEST(FindingCatalogue, CodesAreUniqueAndInOrder) {
  // Starts empty, which sorts before any non-empty code. The strict comparison then covers order
  // and uniqueness at once: a repeated code is not less than itself.
  std::string_view last;
  for (const FindingKind& kind : FindingCatalogue()) {
    EXPECT_LT(last, kind.code);
    last = kind.code;
    EXPECT_FALSE(kind.meaning.empty()) << kind.code;
  }
}

TEST(FindingCatalogue, TheReadmeTableIsTheCatalogue) {
  const std::string readme = Read(std::string(AUDIOINFO_SOURCE_DIR) + "/README.md");
  const std::string expected = ExpectedReadmeTable();
  EXPECT_NE(readme.find(expected), std::string::npos)
      << "README.md's table of findings differs from src/model/finding_catalogue.cpp; it should read:\n"
      << expected;
}

}  // namespace
}  // namespace audioinfo
