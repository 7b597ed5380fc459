// audioinfo scan: the walk's order, JSON Lines equal to audioinfo --json of
// each file, the database kept up to date, interrupted scans, and the
// database and tree problems a scan must survive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/save_recovery.h"
#include "platform/text.h"
#include "platform/undo_journal.h"
#include "library/scan_pool.h"
#include "library/scan_run.h"
#include "library/scan_store.h"
#include "library/scan_walker.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace audioinfo::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kOddName = "caf\xe9 tone.wav";  // Latin-1, not UTF-8

// A tree with a file of every format (the bundled samples and a fixture built
// here), nested folders, a link that leads back up and a name that is not UTF-8.
void MakeTree(const std::string& root) {
  fs::create_directories(root + "/a/b/c");
  fs::create_directories(root + "/z");
  int n = 0;
  for (const auto& entry : fs::directory_iterator(test::SamplesDir())) {
    // The samples go round the three nested folders in turn. The directory's order is not defined,
    // so which sample lands where may differ between trees; the tests ask AudioFiles instead of
    // relying on a place.
    const std::string folder = n % 3 == 0 ? "/a" : n % 3 == 1 ? "/a/b" : "/a/b/c";
    fs::copy_file(entry.path(), root + folder + "/" + entry.path().filename().string());
    ++n;
  }
  test::WriteBytes(root + "/z/built.wav", test::PcmWave(2, 22050, 16, 4410));
  test::WriteBytes(root + "/z/" + kOddName, test::PcmWave(1, 8000, 8, 800));
  test::WriteBytes(root + "/z/notes.txt", test::Bytes(10, 'x'));  // no format's extension: not read
  // The target is relative to the folder the link is in, so from a/b it is the root of the tree,
  // and a walk that followed it would go round without end.
  fs::create_directory_symlink("../..", root + "/a/b/up");        // a loop
}

// status stays -1 until the command has given one, so a run that never came about is not taken for
// a success.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Inside single quotes the shell leaves every byte alone except the quote itself. That one closes
// the quotes, is added escaped and opens them again: it's becomes 'it'\''s'. An empty text becomes
// '', which is still an argument.
std::string Quote(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The arguments go to the shell as they are, so callers put paths through Quote. Standard error
// goes to a file to keep it apart from the JSON Lines on standard output; the file is read before
// dir is destroyed at the return.
CommandRun Audioinfo(const std::string& args) {
  test::TempDir dir;
  CommandRun run;
  run.out = test::RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo " + args + " 2>" + dir.File("err"),
                             &run.status);
  auto err = test::ReadBytes(dir.File("err"));
  run.err.assign(err.begin(), err.end());
  return run;
}

// The audio files of a tree as the scan orders them: by their bytes.
std::vector<std::string> AudioFiles(const std::string& root) {
  std::vector<std::string> files;
  auto extensions = KnownExtensions();
  // This iterator does not go into linked folders by default, so the loop that MakeTree lays is
  // not entered.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file() && HasKnownExtension(it->path().filename().string(), extensions)) {
      files.push_back(it->path().string());
    }
  }
  // std::string compares bytes as unsigned values, so \xE9 sorts after the ASCII letters, as it
  // does for a BLOB in SQLite. The tests match files and rows by index and need both orders to
  // agree.
  std::sort(files.begin(), files.end());
  return files;
}

// Rows of a query as JSON objects keyed by column name (BLOBs as text).
std::vector<json> Query(const std::string& database, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<json> rows;
  // Read-only, so a query can't make a database that is not there or change one whose bytes are
  // compared.
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "can't open " << database;
    // SQLite gives a handle even when opening fails, and it has to be closed as well.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  }
  // stmt is null after a failed prepare; the failure has been reported and the result is empty.
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    json row = json::object();
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      std::string name = sqlite3_column_name(stmt, i);
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: row[name] = sqlite3_column_int64(stmt, i); break;
        case SQLITE_FLOAT: row[name] = sqlite3_column_double(stmt, i); break;
        case SQLITE_NULL: row[name] = nullptr; break;
        // TEXT and BLOB are both taken as bytes with a length, so a path keeps a nul or a byte
        // that is not UTF-8. Such a value compares well, but a plain dump() of it throws.
        default:
          row[name] = std::string(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
      }
    }
    rows.push_back(std::move(row));
  }
  // The statement has to go first: sqlite3_close refuses to close a database that still has one.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// The database's schema and content without what differs from run to run.
std::string Content(const std::string& database) {
  std::string out;
  // The first query takes in the schema, indexes included. Each query has an order of its own, so
  // the order in which rows were inserted does not matter. The scans table is left out, since it
  // tells of the runs and not of the files.
  for (const char* sql : {"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name",
                          "SELECT * FROM files ORDER BY path_bytes", "SELECT * FROM cues ORDER BY path_bytes, cue",
                          "SELECT * FROM tags ORDER BY path_bytes, position",
                          "SELECT * FROM pictures ORDER BY path_bytes, position",
                          "SELECT * FROM diagnostics ORDER BY path_bytes, source, n"}) {
    for (json row : Query(database, sql)) {
      // These two say which scan read the row and when. They differ between databases that are
      // otherwise equal.
      row.erase("scan_id");
      row.erase("scanned_ns");
      // path_bytes may hold bytes that are not UTF-8, on which the default handler throws;
      // replacing them lets the row be printed.
      out += row.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    }
  }
  return out;
}

// A path as an SQL BLOB literal: X'2f746d70...'.
std::string Blob(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "X'";
  // The byte is unsigned so that the shift gives an index from 0 to 15: E9 gives 14 and 9, "e9".
  // As a negative char it would point outside kHex. The result is a BLOB literal because in SQLite
  // a BLOB never equals a TEXT value.
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out + "'";
}

// The row with the highest id is the newest scan. With no scan the result is a null value, so a
// comparison with one of its columns fails instead of ending the test program.
json LastScan(const std::string& database) {
  auto rows = Query(database, "SELECT * FROM scans ORDER BY id DESC LIMIT 1");
  return rows.empty() ? json() : rows[0];
}

// The request for scans run inside the test program. Three jobs make them use several workers, and
// tests change single fields afterwards.
ScanRequest DatabaseScan(const std::string& root, const std::string& database) {
  ScanRequest request;
  request.paths = {root};
  request.database = database;
  request.quiet = true;
  request.jobs = 3;
  return request;
}

// The files are empty because the walk goes by names alone. The extension is matched in any case,
// so Z.MP3 is visited, and ab.txt is not.
TEST(ScanWalk, VisitsFilesInTheOrderOfTheirBytesFolderByFolder) {
  test::TempDir dir;
  // The names sit around the separator: '-' is 2D, '.' 2E, '/' 2F and '0' 30. So a-b/ comes before
  // a.mp3, then what is in a/, then a0.wma. A walk that sorted bare folder names would put a
  // before a-b. 'A' is 41 and comes before 'a', 61.
  for (const char* folder : {"a", "a/b", "a-b", "A"}) fs::create_directories(dir.File(folder));
  for (const char* file : {"a.mp3", "a/x.wav", "a/b/y.ogg", "a0.wma", "a-b/q.mpc", "A/Z.MP3", "ab.txt"}) {
    test::WriteBytes(dir.File(file), {});
  }
  TreeWalker walker(OrderRoots({dir.path()}), {});
  WalkEvent event;
  std::vector<std::string> paths;
  while (walker.Next(event)) paths.push_back(event.path.substr(dir.path().size() + 1));
  EXPECT_EQ(paths, (std::vector<std::string>{"A/Z.MP3", "a-b/q.mpc", "a.mp3", "a/b/y.ogg", "a/x.wav", "a0.wma"}));
}

// One folder has a save's leftover file and one has none. The listing tells a reader whether it
// has to look for such files at all.
TEST(ScanWalk, GivesRegularFilesTheListingOfTheirFolderAndLinksNone) {
  test::TempDir dir;
  fs::create_directories(dir.File("clean"));
  fs::create_directories(dir.File("saved"));
  test::WriteBytes(dir.File("clean/a.wav"), {});
  fs::create_symlink("a.wav", dir.File("clean/link.wav"));
  test::WriteBytes(dir.File("saved/b.wav"), {});
  test::WriteBytes(dir.File("saved/.audioinfo-1f.undo"), {});
  TreeWalker walker(OrderRoots({dir.path()}), {});
  WalkEvent event;
  std::map<std::string, std::shared_ptr<const FolderListing>> listings;
  while (walker.Next(event)) listings[event.path.substr(dir.path().size() + 1)] = event.listing;
  // Two files and the link. The .undo file is noticed in the listing but is not handed out as a
  // file to read.
  ASSERT_EQ(listings.size(), 3u);
  ASSERT_TRUE(listings["clean/a.wav"]);
  EXPECT_FALSE(listings["clean/a.wav"]->sideFileSeen);
  EXPECT_FALSE(listings["clean/link.wav"]) << "a link's save files may be in another folder";
  ASSERT_TRUE(listings["saved/b.wav"]);
  EXPECT_TRUE(listings["saved/b.wav"]->sideFileSeen);
}

// The state a dead save leaves is built by hand: the journal is beside the file and the start of
// the file is overwritten. The scan has to put the old bytes back first, or it would report a
// broken WAVE file.
TEST(ScanJson, ADeadSavesJournalIsRolledBackBeforeTheScanReadsTheFile) {
  test::TempDir dir;
  fs::create_directories(dir.File("tree"));
  const std::string path = dir.File("tree/song.wav");
  const test::Bytes wave = test::PcmWave(2, 22050, 16, 4410);
  test::WriteBytes(path, wave);
  // Taken while the file is still whole; it is what the scan must print after the rollback.
  const std::string expected = Audioinfo("--json " + Quote(path)).out;
  // The save died after it wrote its journal and half the header.
  const FileIdentity identity = *File::OpenAsIs(path, File::Access::Read)->Identity();
  // The journal names the file by its identity, keeps its old length and holds the 12 bytes that
  // stood at offset 0. The identity is also needed to find the journal's name.
  const std::vector<std::uint8_t> journal =
      EncodeUndoJournal({identity, static_cast<std::int64_t>(wave.size()), {{0, test::Bytes(wave.begin(), wave.begin() + 12)}}});
  test::WriteBytes(SideFilesOf(path, identity).undo, journal);
  test::Bytes torn = wave;
  // These 12 bytes are the RIFF mark, the size and the WAVE mark, without which the file is not
  // recognised.
  std::fill(torn.begin(), torn.begin() + 12, 0);
  test::WriteBytes(path, torn);
  // The run with one job does the rollback; the run with two reads the file that it restored.
  for (const char* jobs : {"1", "2"}) {
    CommandRun run = Audioinfo("scan --jobs " + std::string(jobs) + " " + Quote(dir.File("tree")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << "jobs " << jobs;
    EXPECT_EQ(test::ReadBytes(path), wave);
  }
}

TEST(ScanWalk, RootsInsideOtherRootsAreWalkedOnce) {
  test::TempDir dir;
  fs::create_directories(dir.File("m/n"));
  // The trailing slash is dropped, so two of the three are the same folder, and m/n lies inside
  // it. One root is left, and no file can be handed out twice.
  EXPECT_EQ(OrderRoots({dir.File("m/n"), dir.File("m/"), dir.File("m")}), std::vector<std::string>{dir.File("m")});
  // This works on the text, as the folders don't exist: "." and the double slash go, and ".."
  // takes z away.
  EXPECT_EQ(AbsoluteRoot("/x/./y//z/../w/"), "/x/y/w");
}

TEST(ScanJson, PrintsWhatAudioinfoJsonPrintsForEachFileInPathOrder) {
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::vector<std::string> files = AudioFiles(dir.File("tree"));
  // A guard: with few files a wrong order, or a file left out, could go unseen.
  ASSERT_GE(files.size(), 16u);
  std::string expected;
  // One run of the tool for each file, joined in byte order, gives the bytes the whole scan must
  // print.
  for (const std::string& file : files) expected += Audioinfo("--json " + Quote(file)).out;
  // A scan loads no picture's image: its pictures have no sha256.
  expected = std::regex_replace(expected, std::regex(", \"sha256\": \"[0-9a-f]{64}\""), "");
  for (const char* jobs : {"1", "4"}) {
    CommandRun run = Audioinfo("scan --jobs " + std::string(jobs) + " " + Quote(dir.File("tree")));
    EXPECT_EQ(run.status, 0) << run.err;
    // With four jobs the reads end in any order, so equal bytes show that the lines are put back
    // in path order before they are printed.
    EXPECT_EQ(run.out, expected) << "jobs " << jobs;
    // The loop is told on standard error and does not fail the scan; the JSON Lines stay free of
    // it.
    EXPECT_NE(run.err.find("a/b/up: leads back to"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::to_string(files.size()) + " files"), std::string::npos) << run.err;
  }
  // The name that is not UTF-8 is read, and keeps its byte as an escaped surrogate.
  EXPECT_NE(expected.find("caf\\udce9 tone.wav\", \"hresult\": 0,"), std::string::npos) << expected;
}

// No path, no workers and an unknown tag version are told by status 2. Asking for help is not an
// error.
TEST(ScanJson, UsageErrorsGiveStatusTwo) {
  EXPECT_EQ(Audioinfo("scan").status, 2);
  EXPECT_EQ(Audioinfo("scan --jobs 0 .").status, 2);
  EXPECT_EQ(Audioinfo("scan --tag-version 3 .").status, 2);
  EXPECT_EQ(Audioinfo("scan --help").status, 0);
}

// The command was written correctly, so this is status 1, a problem met while scanning, and not
// the 2 of a usage error.
TEST(ScanJson, AMissingRootIsReportedAndFails) {
  CommandRun run = Audioinfo("scan /nonexistent/folder");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("/nonexistent/folder: can't be scanned"), std::string::npos) << run.err;
}

// The single-file JSON is the reference for all the tables: the properties against files, then
// tags, pictures and cues row by row. The numbers and texts have to survive the way through
// SQLite's column types unchanged.
TEST(ScanDatabase, RowsEqualAudioinfoJsonOfEachFile) {
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::string db = dir.File("library.db");
  CommandRun run = Audioinfo("scan --db " + Quote(db) + " " + Quote(dir.File("tree")));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> files = AudioFiles(dir.File("tree"));
  auto rows = Query(db, "SELECT * FROM files ORDER BY path_bytes");
  ASSERT_EQ(rows.size(), files.size());
  // Both lists are in byte order, so row i belongs to file i; the path is checked first in case
  // they have drifted apart.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const json& row = rows[i];
    EXPECT_EQ(row["path_bytes"], files[i]);
    // The file key, which a JSON reader can't take when it holds an escaped byte, is not compared.
    std::string line = Audioinfo("--json " + Quote(files[i])).out;
    // nlohmann's parser refuses a surrogate that stands alone, so the six characters of the escape
    // are replaced by "?". That holds no new escape, so the search comes to an end.
    for (auto at = line.find("\\udce9"); at != std::string::npos; at = line.find("\\udce9")) line.replace(at, 6, "?");
    json expected = json::parse(line);
    EXPECT_EQ(row["hresult"], expected["hresult"]) << files[i];
    EXPECT_EQ(row["error"], expected["error"]) << files[i];
    // The remaining keys must be columns of the same name in the files table. Those passed over
    // are compared above or below, except for the file's name, which path_bytes has covered.
    for (auto& [key, value] : expected.items()) {
      if (key == "file" || key == "hresult" || key == "error" || key == "cues" || key == "tags" || key == "pictures") {
        continue;
      }
      EXPECT_EQ(row[key], value) << files[i] << " " << key;
    }
    // The tag map value by value in file order, the pictures in theirs.
    json tags = json::object();
    // Several values of one name are rows of their own. Taken by position they join into one list
    // again, such as two genres into ["Rock", "Jazz"]. A file without tags leaves the empty object
    // that its JSON has.
    for (const json& t : Query(db, "SELECT * FROM tags WHERE path_bytes = " + Blob(files[i]) + " ORDER BY position")) {
      tags[t["key"].get<std::string>()].push_back(t["value"]);
    }
    EXPECT_EQ(tags, expected["tags"]) << files[i];
    auto pictures = Query(db, "SELECT * FROM pictures WHERE path_bytes = " + Blob(files[i]) + " ORDER BY position");
    ASSERT_EQ(pictures.size(), expected["pictures"].size()) << files[i];
    for (std::size_t p = 0; p < pictures.size(); ++p) {
      // The checksum is not among these keys: the tool gives one for a single file, and a scan
      // without --picture-hashes does not.
      for (const char* key : {"type", "mime", "description", "size"}) {
        EXPECT_EQ(pictures[p][key], expected["pictures"][p][key]) << files[i] << " picture " << key;
      }
      EXPECT_TRUE(pictures[p]["sha256"].is_null()) << "no image is loaded by a scan";
    }
    auto cues = Query(db, "SELECT * FROM cues WHERE path_bytes = " + Blob(files[i]) + " ORDER BY cue");
    ASSERT_EQ(cues.size(), expected["cues"].size()) << files[i];
    for (std::size_t c = 0; c < cues.size(); ++c) {
      for (auto& [key, value] : expected["cues"][c].items()) EXPECT_EQ(cues[c][key], value) << files[i] << " " << key;
    }
    struct stat st {};
    ASSERT_EQ(::stat(files[i].c_str(), &st), 0);
    // Compared with the file system itself and not with the JSON, since these columns are what
    // tells a later scan whether the file has changed.
    EXPECT_EQ(row["file_size"], st.st_size);
    EXPECT_EQ(row["file_inode"], st.st_ino);
  }
  // The link loop is recorded as what the scan met there.
  auto problems = Query(db, "SELECT code, path FROM diagnostics WHERE source = 'scan'");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0]["code"], "link-loop");
  // The name that is not UTF-8: its bytes, and text with a replacement character.
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM files WHERE path LIKE '%caf\xef\xbf\xbd tone.wav'")[0]["n"], 1);
  EXPECT_EQ(Query(db, "PRAGMA user_version")[0]["user_version"], kScanSchemaVersion);
}

// One database goes through five scans, with one change before each of the last three. The counts
// in its scans table show how much work each scan did.
TEST(ScanDatabase, ReadsOnlyWhatChangedAndRemovesWhatIsGone) {
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::string db = dir.File("library.db");
  ASSERT_EQ(RunScan(DatabaseScan(dir.File("tree"), db), stdout), 0);
  const std::int64_t files = LastScan(db)["files_read"];
  EXPECT_EQ(files, static_cast<std::int64_t>(AudioFiles(dir.File("tree")).size()));

  ASSERT_EQ(RunScan(DatabaseScan(dir.File("tree"), db), stdout), 0);
  EXPECT_EQ(LastScan(db)["files_read"], 0) << "a second run reads nothing";
  EXPECT_EQ(LastScan(db)["files_unchanged"], files);
  EXPECT_EQ(LastScan(db)["outcome"], "complete");

  const std::string touched = dir.File("tree/z/built.wav");
  // UTIME_OMIT leaves the access time alone. The modification time is set down to the nanosecond;
  // the size stays, so the time is what gives the change away.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, touched.c_str(), times, 0), 0);
  ASSERT_EQ(RunScan(DatabaseScan(dir.File("tree"), db), stdout), 0);
  EXPECT_EQ(LastScan(db)["files_read"], 1) << "only the touched file";
  // dump() puts the path in double quotes. SQLite takes that as a string when no column has such a
  // name.
  auto row = Query(db, "SELECT file_mtime_ns, scan_id FROM files WHERE path = " + json(touched).dump());
  ASSERT_EQ(row.size(), 1u);
  // 1234567890 seconds and 123456789 nanoseconds in one integer: nothing is rounded on the way.
  EXPECT_EQ(row[0]["file_mtime_ns"], 1234567890123456789LL);
  // A row carries the id of the scan that last read it, so the touched file now names the third
  // scan.
  EXPECT_EQ(row[0]["scan_id"], LastScan(db)["id"]);

  // A file with cues is chosen, so its removal has to take rows out of a second table too.
  std::string gone;
  for (const std::string& file : AudioFiles(dir.File("tree"))) {
    if (file.find("pcm-info-cues.wav") != std::string::npos) gone = file;
  }
  ASSERT_FALSE(gone.empty());
  // Without cues at this point, finding none after the removal would prove nothing.
  ASSERT_GT(Query(db, "SELECT count(*) AS n FROM cues JOIN files USING (path_bytes) WHERE path = " + json(gone).dump())[0]["n"], 0);
  fs::remove(gone);
  ASSERT_EQ(RunScan(DatabaseScan(dir.File("tree"), db), stdout), 0);
  EXPECT_EQ(LastScan(db)["files_removed"], 1);
  EXPECT_EQ(LastScan(db)["files_read"], 0);
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM files WHERE path = " + json(gone).dump())[0]["n"], 0);
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM cues WHERE path_bytes = " + Blob(gone))[0]["n"], 0);

  // A scan of another folder into the same database leaves these rows alone.
  fs::create_directories(dir.File("other"));
  test::WriteBytes(dir.File("other/x.wav"), test::PcmWave(1, 8000, 8, 80));
  ASSERT_EQ(RunScan(DatabaseScan(dir.File("other"), db), stdout), 0);
  // One file was removed and x.wav was added, so the number is again the one of the first scan.
  // Had the rows outside the scanned folder been taken as gone, 1 would be left.
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM files")[0]["n"], files);
}

// An uninterrupted scan of the same tree gives the content to compare with. The killed one runs in
// a child process, because SIGKILL ends the whole process.
TEST(ScanDatabase, AScanKilledHalfWayAndRunAgainEndsAsAnUninterruptedOne) {
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::string whole = dir.File("whole.db");
  const std::string killed = dir.File("killed.db");
  ASSERT_EQ(RunScan(DatabaseScan(dir.File("tree"), whole), stdout), 0);

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ScanRequest request = DatabaseScan(dir.File("tree"), killed);
    // Small batches make the third commit come while files are still waiting.
    request.batchRows = 3;
    RunScan(request, stdout, [](CatalogStore& store) {
      store.SetAfterCommitForTesting([](int commits) {
        // SIGKILL can't be caught, so no destructor runs and nothing is tidied up: the database is
        // left as a crash would leave it, right after a commit.
        if (commits == 3) ::raise(SIGKILL);
      });
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that reached the end of its scan leaves with _exit(0) and fails here, as then nothing
  // would have been interrupted.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the scan ended before it was killed";
  const std::int64_t committed = Query(killed, "SELECT count(*) AS n FROM files")[0]["n"];
  // Part of the rows and not all of them: the two limits make sure that the next scan has
  // something to keep and something to do.
  EXPECT_GT(committed, 0);
  EXPECT_LT(committed, static_cast<std::int64_t>(AudioFiles(dir.File("tree")).size()));
  // A new catalog's tags indexes are made when its first scan ends: the
  // killed one left them to the next.
  EXPECT_TRUE(Query(killed, "SELECT name FROM sqlite_master WHERE name LIKE 'tags_by_%'").empty());

  ASSERT_EQ(RunScan(DatabaseScan(dir.File("tree"), killed), stdout), 0);
  EXPECT_EQ(LastScan(killed)["files_unchanged"], committed) << "the second run goes on from what was committed";
  // Equal apart from the scan ids and times. As the schema is part of the content, the tags
  // indexes must be there by now.
  EXPECT_EQ(Content(killed), Content(whole));
}

// The changes are made by a hook that runs just before a read, when the scanner has already found
// the file. No timing is involved.
TEST(ScanDatabase, FilesThatVanishOrChangeWhileScannedAreHandled) {
  test::TempDir dir;
  fs::create_directories(dir.File("tree"));
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) test::WriteBytes(dir.File("tree/") + name, test::PcmWave(1, 8000, 8, 80));
  Scanner::Options options;
  options.roots = OrderRoots({dir.File("tree")});
  options.jobs = 2;
  options.statFiles = true;
  options.beforeReadForTesting = [&](const std::string& path, int attempt) {
    // The file is in the walk's list but gone when it is to be opened. It is still handed out,
    // marked Vanished, and does not count as a failed read.
    if (path == dir.File("tree/a.wav")) fs::remove(path);
    // The file grows from 80 to 800 samples at the first attempt only. The second attempt finds it
    // at rest, so its result can be kept.
    if (path == dir.File("tree/b.wav") && attempt == 0) test::WriteBytes(path, test::PcmWave(1, 8000, 8, 800));
  };
  Scanner scanner(options);
  std::map<std::string, std::unique_ptr<ScanItem>> items;
  while (auto item = scanner.Next()) items[item->path] = std::move(item);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[dir.File("tree/a.wav")]->kind, ScanItem::Kind::Vanished);
  const ScanItem& changed = *items[dir.File("tree/b.wav")];
  EXPECT_EQ(changed.kind, ScanItem::Kind::Read);
  // The size kept with the item is that of the second reading. With the first one, the next scan
  // would find a difference and read the file again.
  EXPECT_EQ(changed.stat.size, static_cast<std::int64_t>(test::PcmWave(1, 8000, 8, 800).size()));
  // Index 3 is Size in the order of RecordProperties.
  EXPECT_EQ(changed.record.properties[3].number, changed.stat.size) << "Size: the file as it is now";
  // The flag is for a file that would not settle; here the repeated read got a consistent one.
  EXPECT_FALSE(changed.changedDuringRead);
  EXPECT_EQ(items[dir.File("tree/c.wav")]->kind, ScanItem::Kind::Read);
}

TEST(ScanDatabase, UnreadableFilesAndFoldersAreRecordedAndKept) {
  test::TempDir dir;
  const std::string tree = dir.File("tree");
  fs::create_directories(tree + "/closed");
  test::WriteBytes(tree + "/open.wav", test::PcmWave(1, 8000, 8, 80));
  test::WriteBytes(tree + "/locked.wav", test::PcmWave(1, 8000, 8, 80));
  test::WriteBytes(tree + "/closed/inside.wav", test::PcmWave(1, 8000, 8, 80));
  fs::create_directories(dir.File("db"));
  const std::string db = dir.File("db/library.db");
  // This gives both files a row first, so the second scan can show which rows are replaced and
  // which stay.
  ASSERT_EQ(RunScan(DatabaseScan(tree, db), stdout), 0);  // everything readable
  // The second scan runs as another user, who has to reach the tree and write the database and the
  // files beside it.
  for (const std::string& path : {dir.path(), tree, dir.File("db"), db}) ::chmod(path.c_str(), 0777);
  ::chmod((tree + "/locked.wav").c_str(), 0);
  ::chmod((tree + "/closed").c_str(), 0);
  // chmod does not change the modification time, so without this the file would count as unchanged
  // and would not be opened at all.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
  ::utimensat(AT_FDCWD, (tree + "/locked.wav").c_str(), times, 0);  // changed: read again
  // Permissions don't hold back root, so the scan is run without those rights; its status comes
  // back as the result.
  int status = test::RunUnprivileged([&] { return RunScan(DatabaseScan(tree, db), stdout); });
  ::chmod((tree + "/closed").c_str(), 0755);
  EXPECT_EQ(status, 1);
  auto locked = Query(db, "SELECT hresult, error FROM files WHERE path = " + json(tree + "/locked.wav").dump());
  ASSERT_EQ(locked.size(), 1u);
  // The file could not be opened, so its old row now has the reason in place of the properties.
  EXPECT_EQ(locked[0]["error"], "File Access error: Permission denied");
  // The scan could not look into the folder, and a file it could not see is not the same as one
  // that is gone.
  auto inside = Query(db, "SELECT hresult FROM files WHERE path = " + json(tree + "/closed/inside.wav").dump());
  EXPECT_EQ(inside.size(), 1u) << "the rows of a folder that can't be listed stay";
  auto problems = Query(db, "SELECT code, path FROM diagnostics WHERE source = 'scan'");
  // One entry, for the folder. The locked file has its error in its own row and is not listed
  // here.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0]["code"], "folder-unreadable");
  EXPECT_EQ(problems[0]["path"], tree + "/closed");
  EXPECT_EQ(LastScan(db)["outcome"], "complete");
}

// Each part ends with status 2, and where there was a database its content must be as before. The
// lock and the folder are opened up again afterwards to show that the refusal left nothing behind.
TEST(ScanDatabase, ADatabaseItCanNotUseIsRefusedWithAClearMessage) {
  test::TempDir dir;
  fs::create_directories(dir.File("tree"));
  test::WriteBytes(dir.File("tree/a.wav"), test::PcmWave(1, 8000, 8, 80));
  // Runs the tool as a user would, so the status and the message are checked together. The wait is
  // 10 seconds unless a case gives a shorter one.
  auto scan = [&](const std::string& db, double wait = 10) {
    return Audioinfo("scan --quiet --lock-timeout " + std::to_string(wait) + " --db " + Quote(db) + " " +
                     Quote(dir.File("tree")));
  };
  struct Case {
    std::string name;
    std::string sql;  // made with this first
    std::string message;
  };
  // Both are proper SQLite files. The first is told by its version number, the second by a table
  // that is not ours while it has no version.
  for (const Case& c : std::vector<Case>{
           {"newer.db", "PRAGMA user_version = 99", "schema version 99, made by a newer audioinfo"},
           {"foreign.db", "CREATE TABLE songs (x)", "an SQLite database of something else"},
       }) {
    const std::string db = dir.File(c.name);
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    // Read after the handle is closed, so that the comparison is with the finished file.
    const auto before = test::ReadBytes(db);
    CommandRun run = scan(db);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadBytes(db), before) << c.name << " is left as it was";
  }
  // Long enough to be read as a database header, with content that SQLite does not accept as one.
  test::WriteBytes(dir.File("text.db"), test::Bytes(5000, 'x'));
  CommandRun notDatabase = scan(dir.File("text.db"));
  EXPECT_EQ(notDatabase.status, 2);
  EXPECT_NE(notDatabase.err.find("not a database"), std::string::npos) << notDatabase.err;

  // Another scan holds the database: wait, then say so.
  const std::string busy = dir.File("busy.db");
  // The first scan makes the file that the test then locks.
  ASSERT_EQ(scan(busy).status, 0);
  int fd = ::open(busy.c_str(), O_RDONLY);
  // flock belongs to the opened file, so the tool, which opens it for itself in another process,
  // has to wait for this descriptor to be closed.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  CommandRun locked = scan(busy, 0.3);
  ::close(fd);
  EXPECT_EQ(locked.status, 2);
  EXPECT_NE(locked.err.find("another scan is writing this database"), std::string::npos) << locked.err;
  EXPECT_EQ(scan(busy).status, 0) << "free again";

  // A folder the database can't be made in, or can't keep its log in.
  fs::create_directories(dir.File("ro"));
  // Made while the folder can still be written, for the case of an existing database.
  ASSERT_EQ(scan(dir.File("ro/existing.db")).status, 0);
  // The other user must be able to read the tree. The database file is made writable, so what
  // stands in the way is the folder alone: SQLite has to make files beside the database.
  for (const std::string& path : {dir.path(), dir.File("tree"), dir.File("tree/a.wav")}) ::chmod(path.c_str(), 0755);
  ::chmod(dir.File("ro/existing.db").c_str(), 0666);
  ::chmod(dir.File("ro").c_str(), 0555);
  int status = test::RunUnprivileged([&] {
    ScanRequest request = DatabaseScan(dir.File("tree"), dir.File("ro/new.db"));
    int created = RunScan(request, stdout);
    request.database = dir.File("ro/existing.db");
    int existing = RunScan(request, stdout);
    // Two results go through one exit status: 2 and 2 give 22.
    return created * 10 + existing;
  });
  ::chmod(dir.File("ro").c_str(), 0755);
  EXPECT_EQ(status, 22) << "both refused with the database status";
  EXPECT_FALSE(test::Exists(dir.File("ro/new.db")));
  // The one file scanned before is still there.
  EXPECT_EQ(Query(dir.File("ro/existing.db"), "SELECT count(*) AS n FROM files")[0]["n"], 1) << "nothing lost";
}

// A file that is not audio of its type fails the scan as a read does: it is
// named on standard error, and its row keeps the reason its JSON line has.
TEST(ScanDatabase, AFileThatIsNotAudioIsNamedAndKeepsItsReason) {
  test::TempDir dir;
  fs::create_directories(dir.File("tree"));
  test::Bytes noise(4000);
  // A fixed sequence, so the message is the same in every run. The values end at 250, so there is
  // no FF byte, with which an MPEG frame would have to begin.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 251);
  test::WriteBytes(dir.File("tree/noise.mp3"), noise);
  test::WriteBytes(dir.File("tree/good.wav"), test::PcmWave(1, 8000, 8, 80));
  const std::string db = dir.File("library.db");
  CommandRun scan = Audioinfo("scan --db " + Quote(db) + " " + Quote(dir.File("tree")));
  EXPECT_EQ(scan.status, 1);
  EXPECT_NE(scan.err.find(dir.File("tree/noise.mp3") + ": not MPEG audio: "), std::string::npos) << scan.err;
  // A file that was read well is not named, so the message can be traced to one file.
  EXPECT_EQ(scan.err.find("good.wav"), std::string::npos) << scan.err;
  for (const char* name : {"noise.mp3", "good.wav"}) {
    const std::string file = dir.File("tree/") + name;
    // The good file goes through the same comparison, which shows that its row has no reason
    // either.
    const json expected = json::parse(Audioinfo("--json " + Quote(file)).out);
    auto rows = Query(db, "SELECT hresult, error FROM files WHERE path = " + json(file).dump());
    ASSERT_EQ(rows.size(), 1u) << name;
    EXPECT_EQ(rows[0]["hresult"], expected["hresult"]) << name;
    EXPECT_EQ(rows[0]["error"], expected["error"]) << name;
  }
  EXPECT_EQ(LastScan(db)["files_failed"], 1);
}

// The database's texts are UTF-8 (SQLite's readers decode them so) even
// where a message quotes a name that is not.
TEST(ScanDatabase, TextsAreUtf8WhereAMessageQuotesANameThatIsNot) {
  test::TempDir dir;
  // Here a folder has the odd name, so the path of the link and the folder it leads back to both
  // hold the byte.
  const std::string odd = dir.File("tree/caf\xe9");
  fs::create_directories(odd + "/in");
  test::WriteBytes(odd + "/in/a.wav", test::PcmWave(1, 8000, 8, 80));
  // Relative to in, this leads to the odd folder above it: a loop whose message has to quote that
  // name.
  fs::create_directory_symlink("..", odd + "/in/back");
  const std::string db = dir.File("library.db");
  CommandRun scan = Audioinfo("scan --quiet --db " + Quote(db) + " " + Quote(dir.File("tree")));
  EXPECT_EQ(scan.status, 0) << scan.err;
  auto problems = Query(db, "SELECT path_bytes, path, code, message FROM diagnostics WHERE source = 'scan'");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0]["code"], "link-loop");
  // The exact bytes are kept here, and the readable columns beside it have the replacement; the
  // link can still be found on disk from its row.
  EXPECT_EQ(problems[0]["path_bytes"], odd + "/in/back");
  for (const char* column : {"path", "message"}) {
    EXPECT_TRUE(IsValidUtf8(problems[0][column].get<std::string>())) << column << ": " << problems[0][column];
  }
  // E9 alone is no UTF-8 sequence and becomes EF BF BD, the replacement character.
  EXPECT_NE(problems[0]["message"].get<std::string>().find("caf\xef\xbf\xbd"), std::string::npos)
      << problems[0]["message"];
}

// A database damaged inside (a page's header overwritten) is refused before
// anything is written to it, with the way out; --rebuild replaces it whole.
TEST(ScanDatabase, ADamagedDatabaseIsRefusedAndRebuilt) {
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::string db = dir.File("library.db");
  ASSERT_EQ(Audioinfo("scan --quiet --db " + Quote(db) + " " + Quote(dir.File("tree"))).status, 0);
  test::Bytes bytes = test::ReadBytes(db);
  // SQLite's default page size.
  const std::size_t pageSize = 4096;
  ASSERT_GE(bytes.size(), 3 * pageSize);
  // Offset 8192 is the start of the third page. Turning over 64 bytes destroys that page's header,
  // while the first page still says that this is an SQLite database of ours, so the damage has to
  // be found by looking further in.
  for (std::size_t i = 0; i < 64; ++i) bytes[2 * pageSize + i] ^= 0xFF;
  test::WriteBytes(db, bytes);

  CommandRun refused = Audioinfo("scan --quiet --db " + Quote(db) + " " + Quote(dir.File("tree")));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("the database is damaged"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--rebuild"), std::string::npos) << refused.err;
  // Compared with the damaged bytes: the scan must not try to mend the file or leave a mark in it.
  EXPECT_EQ(test::ReadBytes(db), bytes) << "a damaged database was written to";

  CommandRun rebuilt = Audioinfo("scan --quiet --rebuild --db " + Quote(db) + " " + Quote(dir.File("tree")));
  EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
  // An ordinary scan takes the new database without complaint, so the damage is gone and not just
  // passed over.
  EXPECT_EQ(Audioinfo("scan --quiet --db " + Quote(db) + " " + Quote(dir.File("tree"))).status, 0);
  EXPECT_FALSE(Query(db, "SELECT path FROM files").empty());
  // No half-made file is left beside the finished database.
  EXPECT_FALSE(fs::exists(db + ".rebuild"));
}

TEST(ScanJson, TheLockTimeoutAndTheDatabaseNameAreChecked) {
  test::TempDir dir;
  fs::create_directories(dir.File("tree"));
  // "nan" may well parse as a number and has to be refused all the same. The quotes after --db
  // reach the shell, which makes an empty argument of them.
  for (const char* args : {"--lock-timeout -1", "--lock-timeout nan", "--lock-timeout soon", "--db ''"}) {
    CommandRun run = Audioinfo("scan " + std::string(args) + " " + Quote(dir.File("tree")));
    EXPECT_EQ(run.status, 2) << args;
    // rfind from position 0 asks whether the text starts with --db, and so which of the two
    // messages belongs to the case.
    EXPECT_NE(run.err.find(std::string(args).rfind("--db", 0) == 0 ? "--db needs" : "must be a number of seconds"),
              std::string::npos)
        << run.err;
  }
}

// A wait longer than SQLite's busy timeout holds (about 24 days) is a wait
// as long as that, not none.
TEST(ScanDatabase, AVeryLongLockTimeoutWaitsForTheOtherScan) {
  // The test plays the other scan by holding the lock, and a child process does the waiting. The
  // child must still be there after 0.3 seconds and must end well once the lock is free.
  test::TempDir dir;
  fs::create_directories(dir.File("tree"));
  test::WriteBytes(dir.File("tree/a.wav"), test::PcmWave(1, 8000, 8, 80));
  const std::string db = dir.File("busy.db");
  ASSERT_EQ(RunScan(DatabaseScan(dir.File("tree"), db), stdout), 0);
  int fd = ::open(db.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child has inherited the descriptor, and a flock lasts until its last copy is closed. The
  // child gives up its copy first, or it would wait for a lock that it keeps alive itself.
  if (child == 0) {
    ::close(fd);
    ScanRequest request = DatabaseScan(dir.File("tree"), db);
    // 1e10 seconds are 1e13 milliseconds, far above the 2147483647 that an int holds.
    request.lockTimeoutSeconds = 1e10;
    ::_exit(RunScan(request, stdout));
  }
  ::usleep(300 * 1000);
  int status = 0;
  // With WNOHANG, 0 means that the child is still running.
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the scan gave up at once";
  ::close(fd);  // the other scan ends
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A normal end with status 0: the scan got the lock and did its work.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Workers the system does not give (a limit on processes): the scan goes on
// with those it gave, or reads on the taking thread when it gave none.
TEST(ScanPool, ReadsWithTheWorkersTheSystemGives) {
  test::TempDir dir;
  fs::create_directories(dir.File("tree"));
  for (int i = 0; i < 20; ++i) {
    // The names run from 100 to 119, all of one length, so byte order is number order; each file
    // has one sample more than the one before.
    test::WriteBytes(dir.File("tree/" + std::to_string(100 + i) + ".wav"), test::PcmWave(1, 8000, 8, 80 + i));
  }
  for (int given : {0, 2}) {
    Scanner::Options options;
    options.roots = OrderRoots({dir.File("tree")});
    // More than either case allows, so the start of a worker fails in both.
    options.jobs = 6;
    std::atomic<int> started{0};
    options.beforeWorkerStartForTesting = [&] {
      // The error is the one a thread that can't be started gives. With 2 given, the calls that
      // see 0 and 1 pass and the third throws; with 0 the first one does.
      if (started++ >= given) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    Scanner scanner(options);
    int read = 0;
    while (auto item = scanner.Next()) {
      EXPECT_EQ(item->kind, ScanItem::Kind::Read);
      // Index 4 is Samples. The expected number grows with each item, so one line checks the
      // content and the order.
      EXPECT_EQ(item->record.properties[4].number, 80 + read) << "Samples of " << item->path;
      ++read;
    }
    EXPECT_EQ(read, 20) << given << " workers";
    // jobs() tells what is at work and not what was asked for; with no workers the thread that
    // calls Next counts as one.
    EXPECT_EQ(scanner.jobs(), given == 0 ? 1u : static_cast<unsigned>(given));
  }
}

// Many folders, more files than the ring holds, some that fail: what a
// scan hands out, as (path, kind, JSON line), in order.
void MakeManyFolders(const std::string& root) {
  for (int folder = 0; folder < 24; ++folder) {
    // 7 and 24 have no common factor, so folder * 7 % 24 gives each number from 0 to 23 once, but
    // out of order: 0, 7, 14, 21, 4. The walk has to sort them.
    const std::string path = root + "/f" + std::to_string(100 + folder * 7 % 24);
    fs::create_directories(path);
    for (int i = 0; i < 25; ++i) {
      // The same with 13 and 25: 1000, 987, 999 and so on down to 976. As the lengths differ, byte
      // order is not number order: 1000 comes before 976.
      const std::string name = path + "/" + std::to_string(1000 - i * 13 % 25);
      // This holds for i = 4, 13 and 22, so 3 of 25 files in a folder fail, 72 of the 600.
      if (i % 9 == 4) {
        test::WriteBytes(name + ".mp3", test::Bytes(64, 'x'));  // not audio: a failed read
      } else {
        // The number of samples is different for each file, so a row that went to the wrong path
        // would be noticed.
        test::WriteBytes(name + ".wav", test::PcmWave(1, 8000, 8, 80 + folder * 25 + i));
      }
    }
  }
}

// Takes what the scanner hands out until it gives null. With stopAfter it calls Stop after that
// many rows but goes on taking, so the rows of reads under way are counted too. The default is
// never reached.
std::vector<std::string> Handed(Scanner& scanner, bool recycle, std::size_t stopAfter = SIZE_MAX) {
  std::vector<std::string> rows;
  while (auto item = scanner.Next()) {
    rows.push_back(item->path + " " + std::to_string(static_cast<int>(item->kind)) + " " + item->jsonLine);
    if (rows.size() == stopAfter) scanner.Stop();
    // The row has been copied by now; after this the item belongs to the scanner, which may fill
    // it for another file.
    if (recycle) scanner.Recycle(std::move(item));
  }
  return rows;
}

Scanner::Options ManyFoldersScan(const std::string& root, unsigned jobs) {
  Scanner::Options options;
  options.roots = OrderRoots({root});
  options.jobs = jobs;
  // The tests compare the JSON line as part of the row, so it has to be made.
  options.makeJsonLines = true;
  return options;
}

// A scan with one job gives the expected rows. More jobs, small windows and recycled items change
// how the work is shared out and which memory is used again, but not what comes out.
TEST(ScanPool, ManyFoldersWithEightJobsGiveTheRowsOfOneJobInOrder) {
  test::TempDir dir;
  MakeManyFolders(dir.File("tree"));
  Scanner one(ManyFoldersScan(dir.File("tree"), 1));
  const std::vector<std::string> expected = Handed(one, false);
  // 600 files, a guard against comparing two short lists.
  ASSERT_EQ(expected.size(), 24u * 25u);
  EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end()));
  for (bool recycle : {false, true}) {
    for (unsigned jobs : {2u, 8u}) {
      // The least window: the walk waits for room, and slots are used again.
      for (std::size_t window : {std::size_t{0}, std::size_t{1}}) {
        Scanner::Options options = ManyFoldersScan(dir.File("tree"), jobs);
        options.window = window;
        Scanner scanner(options);
        EXPECT_EQ(Handed(scanner, recycle), expected) << jobs << " jobs, recycled " << recycle << ", window " << window;
        // A scan that was not stopped has to say that it reached the end.
        EXPECT_TRUE(scanner.Completed());
      }
    }
  }
  // Through NextBatch, as Python takes them.
  Scanner batched(ManyFoldersScan(dir.File("tree"), 8));
  std::vector<std::string> rows;
  std::vector<std::unique_ptr<ScanItem>> batch;
  for (;;) {
    // The items of the last batch go back before the vector is emptied. Their rows have been
    // copied, so using them again for new files does no harm.
    for (auto& item : batch) batched.Recycle(std::move(item));
    batch.clear();
    batched.NextBatch(batch);
    // An empty batch is the end of the scan, as null is for Next.
    if (batch.empty()) break;
    for (auto& item : batch) rows.push_back(item->path + " " + std::to_string(static_cast<int>(item->kind)) + " " + item->jsonLine);
  }
  EXPECT_EQ(rows, expected);
  // The command line: the same JSON Lines whatever --jobs is.
  const CommandRun single = Audioinfo("scan --jobs 1 " + Quote(dir.File("tree")));
  EXPECT_EQ(single.status, 1) << single.err;  // the files that are not audio
  EXPECT_EQ(Audioinfo("scan --jobs 8 " + Quote(dir.File("tree"))).out, single.out);
}

// A stop may cut the scan short but must not leave a gap: the rows handed out are the beginning of
// the full list, including the reads that were under way.
TEST(ScanPool, AStopEndsAfterTheReadsUnderWayWithARunOfRowsInOrder) {
  test::TempDir dir;
  MakeManyFolders(dir.File("tree"));
  Scanner one(ManyFoldersScan(dir.File("tree"), 1));
  const std::vector<std::string> all = Handed(one, false);
  // Reads past the first 100 files wait for the stop: the workers are in
  // the middle of theirs when it comes.
  std::set<std::string> early;
  // A row starts with the path and a blank, so the text up to the first blank is the path.
  for (std::size_t i = 0; i < 100; ++i) early.insert(all[i].substr(0, all[i].find(' ')));
  for (unsigned jobs : {1u, 4u}) {
    Scanner::Options options = ManyFoldersScan(dir.File("tree"), jobs);
    // Atomic, because the workers read it while the taking thread sets it.
    std::atomic<bool> stopped{false};
    options.beforeReadForTesting = [&](const std::string& path, int) {
      while (!early.count(path) && !stopped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Scanner scanner(options);
    std::vector<std::string> rows;
    while (auto item = scanner.Next()) {
      rows.push_back(item->path + " " + std::to_string(static_cast<int>(item->kind)) + " " + item->jsonLine);
      // 30 is well inside the 100 files that are read without waiting, so the stop is reached
      // without a deadlock.
      if (rows.size() == 30) {
        // Stop comes before the flag. In the other order a worker let go could begin another file
        // before it knew of the stop.
        scanner.Stop();
        stopped = true;
      }
      scanner.Recycle(std::move(item));
    }
    ASSERT_GE(rows.size(), 30u);
    // The early files can all have been read, and each worker can be held in one later read: at
    // most 100 + 4 with four jobs.
    EXPECT_LE(rows.size(), 100u + jobs) << "the reads under way, and none begun after the stop";
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), all.begin())) << jobs << " jobs: the first rows, none left out";
    // The end of the rows was a stop and not the end of the tree, and the caller can tell the two
    // apart.
    EXPECT_FALSE(scanner.Completed());
    // Asking again after the end gives null again and does not wait.
    EXPECT_EQ(scanner.Next(), nullptr);
  }
}

TEST(ScanDatabase, ManyFoldersWithEightJobsGiveTheRowsOfOneJob) {
  test::TempDir dir;
  MakeManyFolders(dir.File("tree"));
  std::string expected;
  for (unsigned jobs : {1u, 8u}) {
    const std::string db = dir.File("jobs" + std::to_string(jobs) + ".db");
    ScanRequest request = DatabaseScan(dir.File("tree"), db);
    request.jobs = jobs;
    // Status 1 because of the files that are not audio; the good ones are stored all the same.
    ASSERT_EQ(RunScan(request, stdout), 1);
    // The two databases have different names; the name is taken out so that it can't make a
    // difference.
    std::string content = std::regex_replace(Content(db), std::regex("jobs[18]\\.db"), "");
    if (jobs == 1) {
      expected = content;
    } else {
      EXPECT_EQ(content, expected);
    }
    // Again with every file up to date: every item is walked and none read.
    ASSERT_EQ(RunScan(request, stdout), 0);
    // All 600, the failed ones too: a file that could not be read as audio is not tried again
    // until it changes, which is also why the second scan ends with 0.
    EXPECT_EQ(LastScan(db)["files_unchanged"], 24 * 25);
  }
}

TEST(ScanDatabase, TheFilesTableHasAColumnForEveryPropertyOfTheJsonLine) {
  std::vector<std::string> columns;
  for (const std::string& sql : ScanSchemaStatements()) {
    if (sql.rfind("CREATE TABLE files", 0) != 0) continue;
    for (const server::Member* m : RecordProperties()) {
      // The blanks belong to the search: without the one after the name, infoGenre would be found
      // in infoGenreS, and a missing column could go unseen.
      EXPECT_NE(sql.find("  " + std::string(m->name) + " "), std::string::npos) << m->name;
    }
  }
  // A change to this list changes the schema: it needs a new version and a migration step.
  std::vector<std::string> names;
  for (const server::Member* m : RecordProperties()) names.emplace_back(m->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Frequency", "Bitrate", "Duration", "Size", "Samples", "Channels",
                                             "BitsPerSample", "FormatTag", "FormatString", "infoAlbum", "infoArtist",
                                             "infoComments", "infoCopyright", "infoGenre", "infoTitle", "infoYear",
                                             "infoURL", "infoTrack", "infoEncodedBy", "infoComposer", "infoGenreS",
                                             "infoOriginalArtist"}));
}

// A database of the first schema: the new columns are added and every file is
// read again, so that they are filled.
TEST(ScanDatabase, AVersionOneDatabaseGainsTheUnitColumnsAndIsReadAgain) {
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::string db = dir.File("old.db");
  {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    std::string sql = "BEGIN;";
    for (const std::string& statement : ScanSchemaStatements()) sql += statement + ";";
    // The version number is what tells the scan which steps to take. It is written in the same
    // transaction as the tables.
    sql += "PRAGMA user_version = 1; COMMIT;";
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the tool opens the file, as an open handle could stand in its way.
    sqlite3_close(handle);
  }
  CommandRun run = Audioinfo("scan --db " + Quote(db) + " " + Quote(dir.File("tree")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Query(db, "PRAGMA user_version")[0]["user_version"], kScanSchemaVersion);
  // No row is left without the new column's value, which the migration alone could not fill: it
  // takes a read of the file.
  EXPECT_EQ(Query(db, "SELECT count(*) AS n FROM files WHERE DurationSeconds IS NULL")[0]["n"], 0);
  auto wav = Query(db, "SELECT BitrateBitsPerSecond, DurationSeconds FROM files WHERE Type = 1 AND Frequency > 0 "
                       "LIMIT 1");
  ASSERT_EQ(wav.size(), 1u);
  EXPECT_GT(wav[0]["BitrateBitsPerSecond"].get<std::int64_t>(), 0);
  EXPECT_GT(wav[0]["DurationSeconds"].get<double>(), 0.0);
}

// A database of the second schema: the tags and pictures tables are made and
// every file is read again, so that they are filled.
TEST(ScanDatabase, AVersionTwoDatabaseGainsTheTagTablesAndIsReadAgain) {
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::string db = dir.File("old.db");
  // A full scan first, so the rows in files match the disk. By size and time alone, the next scan
  // would find nothing to do.
  ASSERT_EQ(Audioinfo("scan --db " + Quote(db) + " " + Quote(dir.File("tree"))).status, 0);
  {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // Dropping a table drops its indexes as well, so they have to come back with the tables.
    const char* sql = "BEGIN; DROP TABLE tags; DROP TABLE pictures; PRAGMA user_version = 2; COMMIT;";
    EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
  }
  CommandRun run = Audioinfo("scan --db " + Quote(db) + " " + Quote(dir.File("tree")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Query(db, "PRAGMA user_version")[0]["user_version"], kScanSchemaVersion);
  const auto last = Query(db, "SELECT files_read, files_unchanged FROM scans ORDER BY id DESC LIMIT 1");
  ASSERT_EQ(last.size(), 1u);
  // No file was passed over, though none has changed on disk.
  EXPECT_EQ(last[0]["files_unchanged"], 0);
  EXPECT_EQ(last[0]["files_read"], AudioFiles(dir.File("tree")).size());
  const auto indexes = Query(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'tags_by_%' ORDER BY name");
  ASSERT_EQ(indexes.size(), 2u);
  EXPECT_EQ(indexes[0]["name"], "tags_by_key");
  EXPECT_EQ(indexes[1]["name"], "tags_by_value");
}

// A catalog's tags indexes are the schema's whether its rows came with them
// or before them: a new catalog gets them when its scan ends, one that has
// rows gets them at once.
TEST(ScanDatabase, TheTagsIndexesAreTheSchemasHoweverTheRowsCame) {
  // The indexes are looked at twice: after a first scan, and after they were dropped from a
  // database that has its rows.
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::string db = dir.File("library.db");
  const char* kIndexes = "SELECT name, sql FROM sqlite_master WHERE name LIKE 'tags_by_%' ORDER BY name";
  const std::vector<json> expected = {
      {{"name", "tags_by_key"}, {"sql", "CREATE INDEX tags_by_key ON tags (key)"}},
      {{"name", "tags_by_value"}, {"sql", "CREATE INDEX tags_by_value ON tags (value)"}},
  };
  ASSERT_EQ(Audioinfo("scan --db " + Quote(db) + " " + Quote(dir.File("tree"))).status, 0);
  EXPECT_EQ(Query(db, kIndexes), expected);
  // A guard: with no tags, the second half would make its indexes on an empty table.
  ASSERT_GT(Query(db, "SELECT count(*) AS n FROM tags")[0]["n"], 0);
  {
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, "DROP INDEX tags_by_key; DROP INDEX tags_by_value", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  // The files are unchanged, so what this scan has to do is bring back the indexes and not read
  // files.
  CommandRun run = Audioinfo("scan --db " + Quote(db) + " " + Quote(dir.File("tree")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Query(db, kIndexes), expected);
  // Having an index by name is not enough: the plan shows that a search by value uses it.
  const auto plan = Query(db, "EXPLAIN QUERY PLAN SELECT path_bytes FROM tags WHERE value = 'x'");
  ASSERT_FALSE(plan.empty());
  EXPECT_NE(plan.back()["detail"].get<std::string>().find("tags_by_value"), std::string::npos) << plan.back().dump();
}

// --picture-hashes reads each image for the sha256 that audioinfo --json gives.
TEST(ScanDatabase, PictureHashesAreTheImagesSha256) {
  test::TempDir dir;
  MakeTree(dir.File("tree"));
  const std::string db = dir.File("library.db");
  CommandRun run = Audioinfo("scan --picture-hashes --db " + Quote(db) + " " + Quote(dir.File("tree")));
  ASSERT_EQ(run.status, 0) << run.err;
  int compared = 0;
  for (const std::string& file : AudioFiles(dir.File("tree"))) {
    // Such a name stands in the JSON line as a lone surrogate, on which the parser below would
    // throw.
    if (file.find("\xE9") != std::string::npos) continue;  // a name JSON can't carry as such
    const json expected = json::parse(Audioinfo("--json " + Quote(file)).out);
    auto rows = Query(db, "SELECT sha256 FROM pictures WHERE path_bytes = " + Blob(file) + " ORDER BY position");
    ASSERT_EQ(rows.size(), expected["pictures"].size()) << file;
    // compared counts the pictures over all files, so that the test can tell a match from having
    // had nothing to match.
    for (std::size_t p = 0; p < rows.size(); ++p, ++compared) {
      EXPECT_EQ(rows[p]["sha256"], expected["pictures"][p]["sha256"]) << file;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no sample gives a picture yet";
  // The row keeps the options it was read with, the hashes among them.
  EXPECT_NE(Query(db, "SELECT read_options FROM files LIMIT 1")[0]["read_options"].get<std::string>().find(
                "picture-sha256=1"),
            std::string::npos);
}

}  // namespace
}  // namespace audioinfo::cli
