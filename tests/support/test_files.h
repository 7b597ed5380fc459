// Temporary folders and whole-file reads and writes for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audioinfo/types.h"

namespace audioinfo::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
bool Exists(const std::string& path);

// A host's name for a file: the path as an automation string (bytes that are
// not UTF-8 escaped as FromPath does).
AutomationString HostName(const std::string& path);
// UTF-16 from UTF-8, for expected texts.
std::u16string U16(const std::string& utf8);

// The folder of the bundled samples.
std::string SamplesDir();

// Runs a function in a child process without root's rights (as nobody when
// the tests run as root), so permission bits hold; its exit status, or -1.
// The paths it uses must be reachable by that user.
int RunUnprivileged(const std::function<int()>& body);

// True when a program is on PATH.
bool HaveTool(const std::string& program);
// Runs a shell command; its standard output, and its exit status in status.
std::string RunCommand(const std::string& command, int* status = nullptr);

}  // namespace audioinfo::test
