/*
 * Hands a scan over to Python: it checks the catalog name, builds one argument list and replaces
 * the running process with the interpreter, so a return to the caller means that the scan did not
 * start.
 */
#include "dask_scan.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/catalog_store.h"
#include "library/scan_walker.h"

namespace audioinfo::cli {

int RunDaskScan(const std::string& scheduler, const ScanRequest& request) {
  if (!request.database || !IsPostgresCatalogName(*request.database)) {
    std::fprintf(stderr, "audioinfo scan: --dask needs --db postgresql://...: the catalog every worker writes\n");
    return kScanExitUnusable;
  }
  const char* python = std::getenv("AUDIOINFO_PYTHON");
  if (!python || !*python) python = "python3";
  // With -c, Python sets sys.argv[0] to "-c", so sys.argv[1:] starts at the scheduler.
  std::vector<std::string> args = {python, "-c",
                                   "import sys\nfrom audioinformation2 import distributed\n"
                                   "sys.exit(distributed.main(sys.argv[1:]))",
                                   scheduler};
  // Every worker finds the files at the same absolute paths.
  for (const std::string& path : request.paths) args.push_back(AbsoluteRoot(path));
  args.push_back("--db");
  args.push_back(*request.database);
  if (request.jobs > 0) {
    args.push_back("--jobs");
    args.push_back(std::to_string(request.jobs));
  }
  // These pointers lead into the strings of args, which must not change or grow from here on.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // A successful execvp discards the old process image, and unflushed stdio buffers with it.
  std::fflush(nullptr);
  ::execvp(python, argv.data());
  std::fprintf(stderr, "audioinfo scan: --dask runs %s with the audioinformation2 module and Dask distributed: %s\n",
               python, std::strerror(errno));
  return kScanExitUnusable;
}

}  // namespace audioinfo::cli
