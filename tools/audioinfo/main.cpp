// audioinfo: reads, probes and writes audio files through AudioInformation2.
//   audioinfo [options] FILE...     reads the files (read_command.cpp)
//   audioinfo COMMAND [options] ... one of Commands() (commands.cpp)
#include <csignal>
#include <string_view>

#include "commands.h"
#include "standard_output.h"

int main(int argc, char** argv) {
  using namespace audioinfo::cli;
  // A file-size limit makes a write fail, so the save rolls back and says
  // so, instead of killing the process half way.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc > 1) {
    for (const Command& command : Commands()) {
      if (command.name == std::string_view(argv[1])) return FinishOutput(command.run(argc - 1, argv + 1));
    }
  }
  return FinishOutput(ReadCommand(argc, argv));
}
