// The files that FILE arguments name. A folder is refused ("is a folder; use
// audioinfo scan") unless the command reads folders recursively (-r); then
// it stands for the files in it and below whose extension is that of a
// known format, in name order. Links to folders are not followed.
#pragma once

#include <string>
#include <vector>

namespace audioinfo::cli {

struct FileList {
  std::vector<std::string> files;
  bool failed = false;  // a folder was refused or could not be listed (already reported)
};

FileList ExpandFileArguments(const std::vector<std::string>& arguments, bool recursive);

}  // namespace audioinfo::cli
