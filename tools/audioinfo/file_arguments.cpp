#include "file_arguments.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "command_line.h"
#include "core/format_registry.h"

namespace audioinfo::cli {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& name) {
  std::error_code error;
  return fs::is_directory(name, error);
}

bool HasKnownExtension(const std::string& name) {
  return FormatTypeOfName(HostFileName(name)) != FileTypeNone;
}

// Adds the files in a folder and below with a known extension to found; a
// folder that can't be listed is reported, the others are still listed.
// False when some folder could not be listed.
bool ListFolder(const fs::path& folder, std::vector<std::string>& found) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  bool complete = true;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    if (it->is_symlink(typeError)) {
      // A link is read when it leads to a file; a link to a folder is not followed.
      if (it->is_regular_file(typeError) && HasKnownExtension(it->path().string())) found.push_back(it->path().string());
    } else if (it->is_directory(typeError)) {
      complete = ListFolder(it->path(), found) && complete;
    } else if (it->is_regular_file(typeError) && HasKnownExtension(it->path().string())) {
      found.push_back(it->path().string());
    }
  }
  if (error) {
    ReportFailure(folder.string(), "can't list the folder: " + error.message());
    return false;
  }
  return complete;
}

// The files under a folder with a known extension, in name order; false when
// some folder under it could not be listed (those that could are kept).
bool ListTree(const std::string& folder, std::vector<std::string>& out) {
  std::vector<std::string> found;
  const bool complete = ListFolder(folder, found);
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
  return complete;
}

}  // namespace

FileList ExpandFileArguments(const std::vector<std::string>& arguments, bool recursive) {
  FileList list;
  for (const std::string& argument : arguments) {
    if (!IsFolder(argument)) {
      list.files.push_back(argument);
    } else if (!recursive) {
      ReportFailure(argument, "is a folder; use audioinfo scan");
      list.failed = true;
    } else if (!ListTree(argument, list.files)) {
      list.failed = true;
    }
  }
  return list;
}

}  // namespace audioinfo::cli
