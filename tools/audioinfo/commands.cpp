#include "commands.h"

namespace audioinfo::cli {

std::span<const Command> Commands() {
  static constexpr Command kCommands[] = {
      {"probe", "answers the content probes for each file", ProbeCommand},
      {"write", "changes properties and cue points of files and writes them back", WriteCommand},
      {"genres", "lists the genre table", GenresCommand},
  };
  return kCommands;
}

}  // namespace audioinfo::cli
