// What the audioinfo commands share: exit statuses, how command-line text
// becomes automation strings, how failures are told, how options are parsed.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "audioinfo/audio_information.h"
#include "audioinfo/types.h"

namespace audioinfo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// audioinfo write: the file holds the new state, but a sync after the save's
// commit point failed (it may not survive a power loss).
inline constexpr int kExitNotSynced = 3;

// Text from the command line (property values, cue texts): UTF-8.
AutomationString HostString(const std::string& utf8);
// A file named on the command line: its bytes as they are on disk, whether
// or not they are UTF-8 (bytes that are not are carried as FromPath escapes them).
AutomationString HostFileName(const std::string& file);

// "audioinfo: FILE: MESSAGE" on standard error.
void ReportFailure(const std::string& file, const std::string& message);
// "audioinfo: MESSAGE" on standard error.
void ReportUsage(const std::string& message);

// Parses the command's arguments (argv[0] is the command's name). Nothing
// when the command goes on; otherwise the exit status: 0 after --help or
// --version, 2 for a usage error (CLI11 has printed why).
std::optional<int> Parse(CLI::App& app, int argc, char** argv);

// Every command that reads or writes MPEG tags: --tag-version auto|1|2. "auto"
// (the default) takes the ID3v2 tag when a file has one, else ID3v1, and a
// save updates every tag kind the file has (a file with neither gets ID3v2.3).
void AddTagVersionOption(CLI::App& app, std::string& tagVersion, const std::string& verb);
// Sets the object's MPEG tag choice from the option's value.
void ApplyTagVersion(AudioInformation2& object, const std::string& tagVersion);

}  // namespace audioinfo::cli
