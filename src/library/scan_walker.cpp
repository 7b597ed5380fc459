/*
 * Walks the roots depth first and hands out one event per call of Next, with the open folders on
 * an explicit stack instead of recursion. When the stack is empty, StartRoot takes the next root;
 * EnterFolder opens a folder, lists it whole, sorts it and pushes a Frame, whose entries Next then
 * visits one by one until it pops the frame. The result is the byte order of the full paths,
 * provided that the roots come from OrderRoots, which uses the same order.
 */
#include "library/scan_walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/format_registry.h"
#include "platform/text.h"

namespace audioinfo::cli {
namespace {

// Folders open at once while walking down: far deeper than any library.
constexpr std::size_t kMaxDepth = 256;

// The seconds are widened to 64 bits before they are multiplied: 2 s and 5 ns become 2000000005.
FileStat StatOf(const struct stat& st) {
  FileStat stat;
  stat.size = st.st_size;
  stat.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stat.device = st.st_dev;
  stat.inode = st.st_ino;
  return stat;
}

// Free of the locale: bytes outside A to Z, those of UTF-8 sequences included, pass unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string ErrorText(int error) { return std::strerror(error); }

// Builds on a fresh WalkEvent, so the caller's event keeps no stat or listing of an earlier file
// once this is assigned to it.
WalkEvent Problem(std::string path, std::string code, std::string message, bool contentUnknown, bool failure = true) {
  WalkEvent event;
  event.kind = WalkEvent::Kind::Problem;
  event.path = std::move(path);
  event.code = std::move(code);
  event.message = std::move(message);
  event.contentUnknown = contentUnknown;
  event.failure = failure;
  return event;
}

}  // namespace

// A folder being walked. It stays open until its last entry is done, as its subfolders are opened
// and its files examined relative to its descriptor.
struct TreeWalker::Frame {
  DIR* dir = nullptr;
  std::string prefix;  // the folder's path and a '/'
  dev_t device = 0;
  ino_t inode = 0;
  std::shared_ptr<FolderListing> listing;
  struct Entry {
    // The '/' makes the order of names agree with that of full paths: "a.mp3" comes before folder
    // "a/" and "a0.mp3" after it, since '.' < '/' < '0' in bytes.
    std::string key;  // the name, and a '/' for a folder: the walk's order
    bool folder = false;
    bool plain = false;  // listed as a regular file, not a link
    // st was filled while listing (links and entries of unknown type), so Next need not ask again.
    bool hasStat = false;
    struct stat st {};
  };
  std::vector<Entry> entries;
  std::size_t next = 0;

  ~Frame() {
    if (dir) ::closedir(dir);
  }
};

// The result may differ from the path's bytes, so it is for showing, not for opening the file.
std::string DisplayPath(std::string_view path) { return Utf16ToUtf8(Utf8ToUtf16(path)); }

// On failure stat keeps its old value; error is written only then.
bool StatPath(const std::string& path, FileStat& stat, int* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (error) *error = errno;
    return false;
  }
  stat = StatOf(st);
  return true;
}

// A character beyond ASCII becomes '?', and an extension that several formats share is kept once,
// at its first place.
std::vector<std::string> KnownExtensions() {
  std::vector<std::string> extensions;
  for (const FormatRow* row : FormatRows()) {
    for (std::u16string_view extension : row->extensions) {
      std::string ascii;
      for (char16_t c : extension) ascii += LowerAscii(static_cast<char>(c < 0x80 ? c : '?'));
      if (std::find(extensions.begin(), extensions.end(), ascii) == extensions.end()) extensions.push_back(ascii);
    }
  }
  return extensions;
}

// Only the part from the last dot counts: "a.b.MP3" is compared as ".MP3". Just the name's side is
// lowered, so the extensions must be lower case already.
bool HasKnownExtension(std::string_view name, const std::vector<std::string>& extensions) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot);
  for (const std::string& known : extensions) {
    if (known.size() == extension.size() &&
        std::equal(known.begin(), known.end(), extension.begin(), [](char k, char c) { return k == LowerAscii(c); })) {
      return true;
    }
  }
  return false;
}

std::string TrimRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// When the working folder can't be found, the root is used as given.
std::string AbsoluteRoot(const std::string& root) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(root, error);
  if (error) absolute = root;
  std::string normal = absolute.lexically_normal().string();
  return TrimRoot(normal.empty() ? root : normal);
}

// Also false when the path can't be examined, so OrderRoots sorts a missing root like a file.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// '0' is the byte after '/', so the range from "/music/" up to but not including "/music0" holds
// "/music/a.mp3" but neither "/music.mp3" nor "/music0".
std::string FolderRangeStart(const std::string& folder) { return folder == "/" ? "/" : folder + "/"; }
std::string FolderRangeEnd(const std::string& folder) { return folder == "/" ? "0" : folder + "0"; }

std::vector<std::string> OrderRoots(std::vector<std::string> roots) {
  struct Root {
    std::string path;
    std::string key;
    bool folder;
  };
  std::vector<Root> ordered;
  for (std::string& root : roots) {
    root = TrimRoot(root);
    bool folder = IsFolder(root);
    std::string key = folder ? FolderRangeStart(root) : root;
    ordered.push_back({root, key, folder});
  }
  std::sort(ordered.begin(), ordered.end(), [](const Root& a, const Root& b) { return a.key < b.key; });
  std::vector<std::string> kept;
  std::string coveringPrefix;  // the range start of the last folder root kept
  for (const Root& root : ordered) {
    // Sorting puts all keys that begin with a folder's prefix right behind it, so looking at the
    // last one kept is enough. Of folders "/a" and "/a/b" and file "/a.mp3", the keys sort as
    // "/a.mp3", "/a/", "/a/b/", and the last is dropped.
    if (!kept.empty() && (root.path == kept.back() ||
                          (!coveringPrefix.empty() && root.key.compare(0, coveringPrefix.size(), coveringPrefix) == 0))) {
      continue;
    }
    kept.push_back(root.path);
    if (root.folder) coveringPrefix = root.key;
  }
  return kept;
}

TreeWalker::TreeWalker(std::vector<std::string> roots, Options options)
    : roots_(std::move(roots)), options_(options), extensions_(KnownExtensions()) {}

// Defined here because destroying the stack needs the complete Frame, which the header only
// declares.
TreeWalker::~TreeWalker() = default;

// True when the folder was pushed. On false the stack is as before, and event.path tells the
// callers what to do: empty means skip in silence, otherwise event holds a problem to hand out.
bool TreeWalker::EnterFolder(int parentFd, const std::string& name, const std::string& path, WalkEvent& event) {
  // Each frame holds a descriptor, so this also bounds the folders open at once.
  if (stack_.size() >= kMaxDepth) {
    event = Problem(path, "folder-too-deep", "the folder lies too deep to be walked", true);
    return false;
  }
  // Opening by name from the parent's descriptor avoids resolving the whole path again. Links are
  // followed, and O_DIRECTORY refuses anything that is no longer a folder.
  int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) {
      event.kind = WalkEvent::Kind::File;  // gone since it was listed: nothing to report
      event.path.clear();
      return false;
    }
    event = Problem(path, "folder-unreadable", "the folder can't be opened: " + ErrorText(error), true);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    event = Problem(path, "folder-unreadable", "the folder can't be examined: " + ErrorText(error), true);
    return false;
  }
  // Only the ancestors are on the stack, so this stops a link that leads back up, while a folder
  // reached through two separate branches is walked in both. Device and inode are compared because
  // a link gives the same folder another path.
  for (const auto& frame : stack_) {
    if (frame->device == st.st_dev && frame->inode == st.st_ino) {
      ::close(fd);
      std::string ancestor = frame->prefix.size() > 1 ? frame->prefix.substr(0, frame->prefix.size() - 1) : frame->prefix;
      event = Problem(path, "link-loop", "leads back to " + DisplayPath(ancestor) + ", which holds it: not followed", false,
                      false);
      return false;
    }
  }
  // Before the first name is read: what the listing tells the reads.
  auto listing = std::make_shared<FolderListing>(StartFolderListing(fd));
  // On success the stream owns fd and closedir closes it; only the failure branch still has to
  // close it by hand.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    event = Problem(path, "folder-unreadable", "the folder can't be listed: " + ErrorText(error), true);
    return false;
  }
  auto frame = std::make_unique<Frame>();
  frame->dir = dir;
  frame->prefix = path == "/" ? "/" : path + "/";
  frame->device = st.st_dev;
  frame->inode = st.st_ino;
  frame->listing = listing;
  errno = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    // Noted before the filters below, so that the listing also hears of names the walk itself
    // passes over.
    NoteListedName(*listing, entryName);
    Frame::Entry item;
    item.key = entryName;
    bool known = HasKnownExtension(entryName, extensions_);
    if (entry->d_type == DT_DIR) {
      item.folder = true;
    } else if (entry->d_type == DT_REG) {
      if (!known) continue;
      item.plain = true;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // A link may lead to a folder: its target decides.
      if (::fstatat(fd, entry->d_name, &item.st, 0) == 0) {
        item.hasStat = true;
        item.folder = S_ISDIR(item.st.st_mode);
        // A link named like a music file but leading to a FIFO or device is dropped here.
        if (!item.folder && (!known || !S_ISREG(item.st.st_mode))) continue;
      } else if (!known) {
        continue;  // a broken link to no file we would read
      }
    } else {
      continue;  // FIFOs, sockets, devices
    }
    if (item.folder) item.key += '/';
    frame->entries.push_back(std::move(item));
    errno = 0;
  }
  if (errno != 0) {
    int error = errno;
    event = Problem(path, "folder-unreadable", "the folder could not be listed to its end: " + ErrorText(error), true);
    return false;
  }
  std::sort(frame->entries.begin(), frame->entries.end(),
            [](const Frame::Entry& a, const Frame::Entry& b) { return a.key < b.key; });
  stack_.push_back(std::move(frame));
  return true;
}

// True when event is to be handed out; false when the folder was entered or vanished after the
// stat, and Next goes on. A root that is not a folder is passed on without a look at its
// extension.
bool TreeWalker::StartRoot(const std::string& root, WalkEvent& event) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) {
    int error = errno;
    event = Problem(root, "root-missing", "can't be scanned: " + ErrorText(error), true);
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    if (EnterFolder(AT_FDCWD, root, root, event)) return false;
    return !event.path.empty();
  }
  event = WalkEvent{};
  event.kind = WalkEvent::Kind::File;
  event.path = root;
  if (options_.statFiles) {
    event.hasStat = true;
    event.stat = StatOf(st);
  }
  return true;
}

bool TreeWalker::Next(WalkEvent& event) {
  for (;;) {
    if (stack_.empty()) {
      if (nextRoot_ >= roots_.size()) return false;
      if (StartRoot(roots_[nextRoot_++], event)) return true;
      continue;
    }
    Frame& top = *stack_.back();
    if (top.next >= top.entries.size()) {
      stack_.pop_back();
      continue;
    }
    // The index moves on before a subfolder is entered, so the walk resumes behind it once that
    // frame is popped.
    Frame::Entry& entry = top.entries[top.next++];
    const int fd = ::dirfd(top.dir);
    if (entry.folder) {
      std::string name = entry.key.substr(0, entry.key.size() - 1);
      std::string path = top.prefix + name;
      if (EnterFolder(fd, name, path, event)) continue;
      if (!event.path.empty()) return true;
      continue;
    }
    event = WalkEvent{};
    event.kind = WalkEvent::Kind::File;
    event.path = top.prefix + entry.key;
    if (entry.plain) event.listing = top.listing;
    if (options_.statFiles) {
      if (!entry.hasStat) {
        if (::fstatat(fd, entry.key.c_str(), &entry.st, 0) != 0) {
          // ENOENT means either a vanished name or a link without a target. Examining the name
          // itself, without following it, tells them apart.
          if (errno == ENOENT && ::fstatat(fd, entry.key.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone since it was listed
          }
          return true;  // a broken link or a file that can't be examined: the read will tell
        }
      }
      event.hasStat = true;
      event.stat = StatOf(entry.st);
    }
    return true;
  }
}

}  // namespace audioinfo::cli
