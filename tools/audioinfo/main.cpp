// audioinfo: reads, probes and writes audio files through AudioInformation2.
//   audioinfo [options] FILE...     reads the files (read_command.cpp)
//   audioinfo COMMAND [options] ... one of Commands() (commands.cpp)
#include <string_view>

#include "commands.h"

int main(int argc, char** argv) {
  using namespace audioinfo::cli;
  if (argc > 1) {
    for (const Command& command : Commands()) {
      if (command.name == std::string_view(argv[1])) return command.run(argc - 1, argv + 1);
    }
  }
  return ReadCommand(argc, argv);
}
