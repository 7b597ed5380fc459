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

// The files under a folder with a known extension; false when the walk failed.
bool ListFolder(const std::string& folder, std::vector<std::string>& out) {
  std::vector<std::string> found;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    const std::string name = it->path().string();
    if (it->is_regular_file(typeError) && HasKnownExtension(name)) found.push_back(name);
  }
  if (error) {
    ReportFailure(folder, "can't list the folder: " + error.message());
    return false;
  }
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
  return true;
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
    } else if (!ListFolder(argument, list.files)) {
      list.failed = true;
    }
  }
  return list;
}

}  // namespace audioinfo::cli
