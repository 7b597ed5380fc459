// The files that FILE arguments name. A folder is refused ("is a folder; use
// audioinfo scan") unless the command reads folders recursively (-r); then
// it stands for the files in it and below whose extension is that of a
// known format, in name order. Links to folders are not followed; a folder
// below that can't be listed is reported and makes the run fail, and the
// files of the others are still read.
#pragma once

#include <string>
#include <vector>

namespace audioinfo::cli {

struct FileList {
  std::vector<std::string> files;
  bool failed = false;  // a folder was refused, or one in a tree could not be listed (already reported)
};

FileList ExpandFileArguments(const std::vector<std::string>& arguments, bool recursive);

}  // namespace audioinfo::cli
