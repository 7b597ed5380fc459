// The scan's walk: every file of a set of folders whose extension a format
// knows, in the order of their path bytes, folder by folder, following links;
// what could not be walked is reported in its place.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_listing.h"

namespace audioinfo::cli {

// What decides whether a file has changed since it was read.
struct FileStat {
  std::int64_t size = -1;
  std::int64_t mtimeNs = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  // Size, modification time and inode; the device number is left out, as
  // it may change when a disk is mounted again.
  bool SameFile(const FileStat& other) const {
    return size == other.size && mtimeNs == other.mtimeNs && inode == other.inode;
  }
};

// The stat of a path, following links; false when there is none.
bool StatPath(const std::string& path, FileStat& stat, int* error = nullptr);

struct WalkEvent {
  enum class Kind {
    File,     // a file to read
    Problem,  // something in the tree that could not be walked
  };
  Kind kind = Kind::File;
  std::string path;
  bool hasStat = false;  // File: stat taken (when the walk was asked to)
  FileStat stat;
  // File: the listing of its folder, for a regular file listed there (not
  // a link); its read then needs no look for side files of its own.
  std::shared_ptr<const FolderListing> listing;
  // Problem: a short code, a sentence, and whether the files under the path
  // are unknown (a folder that could not be listed, a root that is missing)
  // rather than absent.
  std::string code;
  std::string message;
  bool contentUnknown = false;
  bool failure = true;  // false for a link loop: the folder was walked where it is
};

// The name's bytes as UTF-8 text: each byte that is not UTF-8 as U+FFFD.
// Messages and the database's text columns name paths this way.
std::string DisplayPath(std::string_view path);

// The lower-case extensions (".mp3") of every format in the registry.
std::vector<std::string> KnownExtensions();
// The name's extension is one of them (compared without regard to ASCII case).
bool HasKnownExtension(std::string_view name, const std::vector<std::string>& extensions);

// A root as given, without trailing slashes ("/" stays).
std::string TrimRoot(std::string root);
// A root as an absolute path: the working folder in front of a relative one,
// "." and ".." and repeated slashes resolved in the text (not through links).
std::string AbsoluteRoot(const std::string& root);
// Roots sorted as the walk visits them, duplicates and roots inside other
// roots dropped. A folder root sorts as if it ended in '/'.
std::vector<std::string> OrderRoots(std::vector<std::string> roots);
// The byte range [first, last) that holds every path under a folder root.
std::string FolderRangeStart(const std::string& folder);
std::string FolderRangeEnd(const std::string& folder);
bool IsFolder(const std::string& path);

class TreeWalker {
 public:
  struct Options {
    bool statFiles = false;  // take each file's stat as it is walked
    // Files given as roots are read whatever their extension.
  };

  // roots: from OrderRoots.
  TreeWalker(std::vector<std::string> roots, Options options);
  ~TreeWalker();
  TreeWalker(const TreeWalker&) = delete;
  TreeWalker& operator=(const TreeWalker&) = delete;

  // The next event; false at the end of the walk.
  bool Next(WalkEvent& event);

 private:
  struct Frame;
  bool StartRoot(const std::string& root, WalkEvent& event);
  // Opens, checks and lists a folder; false with a problem in event.
  bool EnterFolder(int parentFd, const std::string& name, const std::string& path, WalkEvent& event);

  std::vector<std::string> roots_;
  std::size_t nextRoot_ = 0;
  Options options_;
  std::vector<std::string> extensions_;
  std::vector<std::unique_ptr<Frame>> stack_;
};

}  // namespace audioinfo::cli
