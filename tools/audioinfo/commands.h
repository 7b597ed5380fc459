// The commands of audioinfo. Each lives in its own <name>_command.cpp; a new
// command is a function there and a row in Commands().
#pragma once

#include <span>
#include <string_view>

namespace audioinfo::cli {

struct Command {
  std::string_view name;     // the first argument that selects it: "probe"
  std::string_view summary;  // one line for the tool's help
  // Runs with the command's own arguments: argv[0] is the command's name.
  int (*run)(int argc, char** argv);
};

// The commands selected by name; reading files is the tool's default.
std::span<const Command> Commands();

int ReadCommand(int argc, char** argv);
int ProbeCommand(int argc, char** argv);
int WriteCommand(int argc, char** argv);
int GenresCommand(int argc, char** argv);

}  // namespace audioinfo::cli
