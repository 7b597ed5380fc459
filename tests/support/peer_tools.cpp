#include "support/peer_tools.h"

#include <sstream>

#include "support/test_files.h"

namespace audioinfo::test {

std::string MutagenPython() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    int status = -1;
    RunCommand(std::string(python) + " -c 'import mutagen' 2>/dev/null", &status);
    if (status == 0) return python;
  }
  return "";
}

std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> kv;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return kv;
}

}  // namespace audioinfo::test
