// The catalogs' libraries are opened on first use: every other command
// starts without them, and a library or function that is missing is told
// in a sentence, not by a failed start.
#include <gtest/gtest.h>

#include <string>

#include "library/loaded_library.h"
#include "library/sqlite_api.h"
#include "support/test_files.h"

namespace audioinfo::cli {
namespace {

// Opening comes first because a function is looked up in an open library. error is emptied in
// between, so the last check sees what Function wrote and nothing older.
TEST(LoadedLibrary, AMissingLibraryOrFunctionIsToldByName) {
  std::string error;
  LoadedLibrary missing;
  EXPECT_FALSE(missing.Open("libaudioinfo-no-such-library.so.0", error));
  EXPECT_NE(error.find("libaudioinfo-no-such-library.so.0"), std::string::npos) << error;
  LoadedLibrary sqlite;
  ASSERT_TRUE(sqlite.Open("libsqlite3.so.0", error)) << error;
  error.clear();
  EXPECT_EQ(sqlite.Function("sqlite3_no_such_function", error), nullptr);
  EXPECT_EQ(error, "libsqlite3.so.0 has no sqlite3_no_such_function");
}

// LoadSqlite comes before Sqlite(), and both must give the same table of functions, which the
// address comparison shows.
TEST(LoadedLibrary, SqliteComesWithEveryFunctionTheCatalogUses) {
  std::string error;
  const SqliteApi* api = LoadSqlite(error);
  ASSERT_NE(api, nullptr) << error;
  EXPECT_EQ(&Sqlite(), api);
  EXPECT_NE(api->sqlite3_last_insert_rowid, nullptr);
}

// LD_DEBUG=libs makes the dynamic linker write the libraries it looks for to standard error. The
// redirections send that into the result and drop the tool's own output; in the other order both
// would be dropped.
TEST(LoadedLibrary, CommandsOtherThanScanStartWithoutTheCatalogsLibraries) {
  const std::string tool = std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo";
  const std::string wave = test::SamplesDir() + "/basic-tone.wav";
  for (const std::string& args : {std::string("--version"), wave, "--json " + wave}) {
    int status = -1;
    const std::string loaded = test::RunCommand("LD_DEBUG=libs " + tool + " " + args + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, 0) << args;
    // Without this, an empty trace would pass the two checks below.
    EXPECT_NE(loaded.find("libc.so"), std::string::npos) << "LD_DEBUG shows the libraries: " << loaded;
    EXPECT_EQ(loaded.find("libsqlite3"), std::string::npos) << args;
    EXPECT_EQ(loaded.find("libpq"), std::string::npos) << args;
  }
  test::TempDir dir;
  const std::string scan = test::RunCommand("LD_DEBUG=libs " + tool + " scan --quiet --db " + dir.File("c.db") + " " +
                                            test::SamplesDir() + " 2>&1 >/dev/null");
  // The counterpart: the trace does show SQLite when a command opens it.
  EXPECT_NE(scan.find("libsqlite3"), std::string::npos) << "scan opens SQLite";
}

}  // namespace
}  // namespace audioinfo::cli
