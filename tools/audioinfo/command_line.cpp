/*
 * Turns command-line text into the strings and settings the object takes, and gives the commands
 * one form for failure lines and exit statuses. A command calls AddTagVersionOption before Parse
 * and ApplyTagVersion after it, because parsing fills the string that ApplyTagVersion reads.
 */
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

void AddTagVersionOption(CLI::App& app, std::string& tagVersion, const std::string& verb) {
  app.add_option("--tag-version", tagVersion,
                 fmt::format("MPEG: auto (default) {0} the tags the file has, 1 {0} ID3v1, 2 {0} ID3v2", verb))
      ->check(CLI::IsMember({"auto", "1", "2"}));
}

void ApplyTagVersion(AudioInformation2& object, const std::string& tagVersion) {
  object.put_mp3TagVersionAuto(tagVersion == "auto");
  // std::stoi meets only "1" or "2" here: "auto" is excluded, and the IsMember check refuses other
  // option values during parsing.
  if (tagVersion != "auto") object.put_mp3TagInfoVersion(static_cast<std::int16_t>(std::stoi(tagVersion)));
}

}  // namespace audioinfo::cli
