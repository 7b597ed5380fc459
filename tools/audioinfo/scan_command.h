// The arguments of `audioinfo scan`.
#pragma once

namespace audioinfo::cli {

// argv[0] is "scan". The exit status.
int ScanCommand(int argc, char** argv);

}  // namespace audioinfo::cli
