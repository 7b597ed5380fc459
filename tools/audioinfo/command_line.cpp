#include "command_line.h"

#include <fmt/format.h>

#include "platform/text.h"

namespace audioinfo::cli {

AutomationString HostString(const std::string& utf8) { return Utf8ToUtf16(utf8); }

AutomationString HostFileName(const std::string& file) { return FromPath(file); }

void ReportFailure(const std::string& file, const std::string& message) {
  fmt::print(stderr, "audioinfo: {}: {}\n", file, message);
}

void ReportUsage(const std::string& message) { fmt::print(stderr, "audioinfo: {}\n", message); }

std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  }
  return std::nullopt;
}

void AddTagVersionOption(CLI::App& app, int& tagVersion, const std::string& verb) {
  app.add_option("--tag-version", tagVersion, fmt::format("MPEG: 1 {0} ID3v1, 2 {0} ID3v2.3", verb))
      ->check(CLI::IsMember({1, 2}));
}

}  // namespace audioinfo::cli
