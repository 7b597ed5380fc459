/*
 * Holds the table that ties a command's name to its help line and function; the table is static,
 * so the returned span stays valid after the call.
 */
#include "commands.h"

#include "scan_command.h"

namespace audioinfo::cli {

std::span<const Command> Commands() {
  static constexpr Command kCommands[] = {
      {"probe", "answers the content probes for each file", ProbeCommand},
      {"write", "changes properties and cue points of files and writes them back", WriteCommand},
      {"scan", "reads the audio files of folders on every core into JSON Lines or an SQLite database", ScanCommand},
      {"genres", "lists the genre table", GenresCommand},
  };
  return kCommands;
}

}  // namespace audioinfo::cli
