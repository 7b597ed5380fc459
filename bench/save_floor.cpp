// The floors of bench/save_peers.sh: the least a safe save must do, with
// nothing of the component. Built by that script only.
//   save_floor patch FILE NEWFILE OFFSET LENGTH
//       journals the old bytes of the range beside FILE, syncs the journal
//       and the folder, writes NEWFILE's bytes of the range into FILE, syncs
//       FILE, removes the journal and syncs the folder;
//   save_floor copy FILE
//       copies FILE into a new file beside it, syncs it, renames it over
//       FILE and syncs the folder;
//   save_floor replace FILE
//       the same without the syncs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool SyncFolder(const std::string& path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

int Patch(const std::string& file, const std::string& newFile, off_t offset, std::size_t length) {
  std::vector<char> fresh(length), old(length);
  int in = ::open(newFile.c_str(), O_RDONLY);
  int target = ::open(file.c_str(), O_RDWR);
  if (in < 0 || target < 0 || ::pread(in, fresh.data(), length, offset) != static_cast<ssize_t>(length) ||
      ::pread(target, old.data(), length, offset) != static_cast<ssize_t>(length)) {
    return 1;
  }
  const std::string journal = FolderOf(file) + "/.floor.undo";
  int j = ::open(journal.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (j < 0 || ::write(j, &offset, sizeof offset) != sizeof offset ||
      ::write(j, old.data(), length) != static_cast<ssize_t>(length) || ::fdatasync(j) != 0 || !SyncFolder(file)) {
    return 1;
  }
  ::close(j);
  if (::pwrite(target, fresh.data(), length, offset) != static_cast<ssize_t>(length) || ::fdatasync(target) != 0) {
    return 1;
  }
  if (::unlink(journal.c_str()) != 0 || !SyncFolder(file)) return 1;
  return ::close(target) == 0 ? 0 : 1;
}

int Copy(const std::string& file, bool sync) {
  const std::string temp = FolderOf(file) + "/.floor.new";
  int in = ::open(file.c_str(), O_RDONLY);
  int out = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  struct stat st {};
  if (in < 0 || out < 0 || ::fstat(in, &st) != 0) return 1;
  for (off_t left = st.st_size; left > 0;) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
    if (n <= 0) return 1;
    left -= n;
  }
  if ((sync && ::fdatasync(out) != 0) || ::close(out) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) return 1;
  return !sync || SyncFolder(file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "patch") == 0) {
    return Patch(argv[2], argv[3], std::strtoll(argv[4], nullptr, 10), std::strtoull(argv[5], nullptr, 10));
  }
  if (argc == 3 && std::strcmp(argv[1], "copy") == 0) return Copy(argv[2], true);
  if (argc == 3 && std::strcmp(argv[1], "replace") == 0) return Copy(argv[2], false);
  return 2;
}
