/*
 * Runs the oggdec and ogginfo programs through the shell and turns their results into gtest
 * expectations. Failed expectations don't stop the function, so a test gets all the findings of
 * one run.
 */
#include "support/ogg_tools.h"

#include <gtest/gtest.h>

#include <cctype>

namespace audioinfo::test {

std::string ShellQuote(const std::string& s) { return "'" + s + "'"; }

// A decoder that writes no file makes ReadBytes throw after the failed expectation.
Bytes DecodeWithOggdec(const std::string& path, const TempDir& dir) {
  std::string out = dir.File("decoded.raw");
  int status = 0;
  RunCommand("oggdec -Q -R -o " + ShellQuote(out) + " " + ShellQuote(path), &status);
  EXPECT_EQ(status, 0);
  return ReadBytes(out);
}

void ExpectOgginfoClean(const std::string& path, int streams) {
  int status = 0;
  // Standard error is merged in, so that messages sent there are searched too and shown on
  // failure.
  std::string report = RunCommand("ogginfo " + ShellQuote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << report;
  std::string lower;
  for (char c : report) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower.find("warning"), std::string::npos) << report;
  EXPECT_EQ(lower.find("error"), std::string::npos) << report;
  std::size_t found = 0;
  // Each search starts one past the last match, so every heading counts once.
  for (std::size_t at = 0; (at = report.find("New logical stream", at)) != std::string::npos; ++at) ++found;
  EXPECT_EQ(found, static_cast<std::size_t>(streams)) << report;
}

}  // namespace audioinfo::test
