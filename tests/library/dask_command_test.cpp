// audioinfo scan --dask hands the scan to Python's distributed module with
// the roots as absolute paths, the catalog and the threads; a catalog that
// many workers can't share, or a Python that isn't there, is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/test_files.h"

namespace audioinfo {
namespace {

std::string Tool() { return std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo"; }

TEST(ScanDask, HandsTheScanToTheDistributedModule) {
  test::TempDir dir;
  // A stand-in for Python that writes down what it was given.
  const std::string python = dir.File("python");
  const std::string seen = dir.File("seen");
  const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + seen + "\nexit 0\n";
  test::WriteBytes(python, test::Bytes(script.begin(), script.end()));
  ::chmod(python.c_str(), 0755);
  int status = -1;
  test::RunCommand("cd " + dir.path() + " && AUDIOINFO_PYTHON=" + python + " " + Tool() +
                       " scan --dask tcp://127.0.0.1:8786 --db postgresql://u@127.0.0.1/c --jobs 2 music",
                   &status);
  EXPECT_EQ(status, 0);
  const test::Bytes bytes = test::ReadBytes(seen);
  const std::string args(bytes.begin(), bytes.end());
  EXPECT_NE(args.find("from audioinformation2 import distributed"), std::string::npos) << args;
  EXPECT_NE(args.find("\ntcp://127.0.0.1:8786\n" + dir.File("music") + "\n--db\npostgresql://u@127.0.0.1/c\n--jobs\n2\n"),
            std::string::npos)
      << args;
}

TEST(ScanDask, WantsAPostgresCatalogAndAPython) {
  test::TempDir dir;
  int status = -1;
  const std::string noCatalog =
      test::RunCommand(Tool() + " scan --dask tcp://127.0.0.1:8786 --db " + dir.File("c.db") + " . 2>&1", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(noCatalog.find("--dask needs --db postgresql://"), std::string::npos) << noCatalog;
  const std::string noPython = test::RunCommand("AUDIOINFO_PYTHON=" + dir.File("none") + " " + Tool() +
                                                    " scan --dask tcp://127.0.0.1:8786 --db postgresql://u@h/c . 2>&1",
                                                &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(noPython.find("No such file or directory"), std::string::npos) << noPython;
}

}  // namespace
}  // namespace audioinfo
