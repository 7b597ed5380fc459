/*
 * Keeps the results of an audio library scan in one SQLite database. ScanStore::Open runs a fixed
 * chain of steps (connect, writer lock, version check, write-ahead log, migration, tag indexes,
 * prepared statements), each relying on the ones before it. BeginScan then sets the roots,
 * settings text and scan id that Known, Write and Commit use. Write collects changes in an open
 * transaction, which Commit closes together with the scan's counts once the batch is large or old
 * enough. FinishScan commits the rest, records the outcome and makes postponed indexes; the
 * destructor tidies up after a scan that stopped earlier.
 */
#include "library/scan_store.h"
#include "library/sqlite_api.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "library/known_files.h"
#include "platform/text.h"

namespace audioinfo::cli {
namespace {

// Wall-clock time, for the timestamps stored in the database. It can jump when the system clock is
// set, so the age of a batch is measured with MonotonicNs instead.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Steady time, which never runs backwards. Its zero point is arbitrary, so the value serves only
// for differences within this process and must not be stored.
std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A wait in seconds as the milliseconds SQLite's busy timeout takes: none for
// a wait that is not a positive number, about 24 days at most (the longest
// an int holds), which also stands for a wait without end.
int WaitMilliseconds(double seconds) {
  constexpr int kLongest = std::numeric_limits<int>::max();
  // Written as a negation so that NaN, which fails every comparison, also means no wait.
  if (!(seconds > 0)) return 0;
  // Compared before the cast, because converting a double that an int can't hold is undefined.
  // Below the limit the fraction of a millisecond is dropped: 2.5 s gives 2500, 0.0004 s gives 0.
  if (seconds >= kLongest / 1000.0) return kLongest;
  return static_cast<int>(seconds * 1000);
}

// Cuts at the last slash: "/a/b.db" gives "/a", "/b.db" gives "/", and a bare "b.db" gives ".",
// the current folder.
std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// One prepared statement; reset after each use.
class Statement {
 public:
  Statement() = default;
  // A failed prepare leaves the statement null, so callers must ask ok() before binding or
  // stepping. The persistent flag tells SQLite that the statement will be kept and reused many
  // times.
  Statement(sqlite3* db, const std::string& sql) {
    if (Sqlite().sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      stmt_ = nullptr;
    }
  }
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  // The swap hands the old statement to the source. When that is a temporary, as in "journal =
  // Statement()", the old statement is finalized at the end of that line.
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  Statement(const Statement&) = delete;
  // Finalizing null does nothing, so empty and moved-from statements need no test. A live one must
  // be finalized before its connection is closed.
  ~Statement() { Sqlite().sqlite3_finalize(stmt_); }

  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  // SQLite copies the bytes during this call, so the argument may be a temporary. Parameter
  // indexes count from 1, while the result columns read elsewhere count from 0.
  void Blob(int index, const std::string& bytes) {
    Sqlite().sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  void Text(int index, const std::string& text) {
    Sqlite().sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // Bytes the caller keeps as they are until the statement has run: not copied.
  void KeptBlob(int index, std::string_view bytes) {
    // SQLite holds on to this pointer until the parameter is bound again or cleared, which Run
    // does after the step. Never pass a temporary here.
    Sqlite().sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  }
  void KeptText(int index, std::string_view text) {
    Sqlite().sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void Int(int index, std::int64_t value) { Sqlite().sqlite3_bind_int64(stmt_, index, value); }
  void Real(int index, double value) { Sqlite().sqlite3_bind_double(stmt_, index, value); }
  void Null(int index) { Sqlite().sqlite3_bind_null(stmt_, index); }

  // Steps a statement that returns no rows, then resets it.
  bool Run() {
    // The result is taken from the step, before the reset. Clearing the bindings makes every
    // parameter NULL again, so a caller may leave a nullable column unbound (WriteFileRow does),
    // and no pointer from KeptBlob or KeptText stays behind.
    int rc = Sqlite().sqlite3_step(stmt_);
    Sqlite().sqlite3_reset(stmt_);
    Sqlite().sqlite3_clear_bindings(stmt_);
    return rc == SQLITE_DONE;
  }
  // False means either no more rows or an error. The statement stays open on its row until Reset
  // or its destruction.
  bool Step() { return Sqlite().sqlite3_step(stmt_) == SQLITE_ROW; }
  void Reset() {
    Sqlite().sqlite3_reset(stmt_);
    Sqlite().sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs one or several statements separated by semicolons and stops at the first that fails. Those
// before it stay in effect unless a transaction is rolled back.
bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
  char* message = nullptr;
  if (Sqlite().sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message is copied before it is freed; SQLite allocated it, so SQLite's own free must
    // release it.
    error = message ? message : Sqlite().sqlite3_errmsg(db);
    Sqlite().sqlite3_free(message);
    return false;
  }
  return true;
}

// Runs the statements in one transaction; on a failure rolls it back and
// says why, after what could not be done.
bool ExecInTransaction(sqlite3* db, const std::string& statements, const std::string& failure, std::string& error) {
  std::string why;
  // COMMIT is appended directly, so the statements passed in must each end with a semicolon. No
  // transaction may be open already: SQLite refuses a BEGIN inside another one.
  if (Exec(db, "BEGIN IMMEDIATE;\n" + statements + "COMMIT;", why)) return true;
  std::string ignored;
  // The BEGIN itself may be what failed, and then there is nothing to roll back. The result is
  // therefore ignored, and the first reason, kept in why, is the one reported.
  Exec(db, "ROLLBACK", ignored);
  error = failure + ": " + why;
  return false;
}

// Reads the first column of the first row. A 0 counts only when ok is true, since a failure and an
// answer without rows also return 0.
std::int64_t QueryInt(sqlite3* db, const char* sql, bool& ok) {
  Statement statement(db, sql);
  ok = statement.ok() && statement.Step();
  return ok ? Sqlite().sqlite3_column_int64(statement.get(), 0) : 0;
}

// SQLite's quick check of the whole database (each page's structure, not
// the indexes against their tables): false with the first damage found.
bool QuickCheck(sqlite3* db, std::string& damage) {
  // The argument 1 stops the check at the first problem. A sound database answers with a single
  // row that says "ok".
  Statement check(db, "PRAGMA quick_check(1)");
  if (!check.ok() || !check.Step()) {
    damage = Sqlite().sqlite3_errmsg(db);
    return false;
  }
  const unsigned char* first = Sqlite().sqlite3_column_text(check.get(), 0);
  damage = first ? reinterpret_cast<const char*>(first) : "no answer";
  if (damage == "ok") return true;
  std::replace(damage.begin(), damage.end(), '\n', ' ');  // one line of the message
  return false;
}

// Each column starts with its comma, so the list can follow the fixed columns directly and an
// empty list adds nothing.
std::string ColumnList(std::span<const server::Member* const> members) {
  std::string columns;
  for (const server::Member* m : members) {
    columns += fmt::format(",\n  {} {}", m->name, IsTextMember(*m) ? "TEXT" : "INTEGER");
  }
  return columns;
}

// The indexes of the tags table. One column each: an index of (key, value)
// costs twice as much to fill.
struct TagIndex {
  const char* name;
  const char* statement;
};
// Used in three ways: MigrationSteps runs the statements by position (0 and 1), PlanTagIndexes
// drops by name, and MakeTagIndexes inserts words after "CREATE INDEX ", so each statement must
// begin with exactly that.
constexpr TagIndex kTagIndexes[] = {
    {"tags_by_key", "CREATE INDEX tags_by_key ON tags (key)"},
    {"tags_by_value", "CREATE INDEX tags_by_value ON tags (value)"},
};

// The schema's steps: statement i makes version i + 1 from version i.
// Version 2 adds the bit rate and the length in the units of every type,
// version 3 the tags and pictures; the files already there are read again by
// the next scan, which fills them.
std::vector<std::vector<std::string>> MigrationSteps() {
  // A new database goes through all these steps too, so the first must stay as version 1 had it.
  // Columns added there as well would make the ALTER TABLE of the second step fail on a duplicate
  // name.
  return {ScanSchemaStatements(),
          {"ALTER TABLE files ADD COLUMN BitrateBitsPerSecond INTEGER",
           "ALTER TABLE files ADD COLUMN DurationSeconds REAL", "UPDATE files SET read_options = ''"},
          {"CREATE TABLE tags (\n"
           "  path_bytes BLOB NOT NULL REFERENCES files (path_bytes) ON DELETE CASCADE,\n"
           "  position INTEGER NOT NULL,\n"
           "  key TEXT NOT NULL,\n"
           "  value TEXT NOT NULL,\n"
           "  PRIMARY KEY (path_bytes, position)\n"
           ") WITHOUT ROWID",
           kTagIndexes[0].statement, kTagIndexes[1].statement,
           "CREATE TABLE pictures (\n"
           "  path_bytes BLOB NOT NULL REFERENCES files (path_bytes) ON DELETE CASCADE,\n"
           "  position INTEGER NOT NULL,\n"
           "  type INTEGER NOT NULL,\n"
           "  mime TEXT NOT NULL,\n"
           "  description TEXT NOT NULL,\n"
           "  width INTEGER,\n"
           "  height INTEGER,\n"
           "  depth INTEGER,\n"
           "  size INTEGER NOT NULL,\n"
           "  sha256 TEXT,\n"
           "  PRIMARY KEY (path_bytes, position)\n"
           ") WITHOUT ROWID",
           "CREATE INDEX pictures_by_type ON pictures (type)",
           "UPDATE files SET read_options = ''"}};
}

// The rows of a range, through a read-only connection of the scan's own.
bool FetchKnownRows(Statement& select, const std::string& lower, const std::string& upper,
                    std::vector<KnownRow>& rows) {
  // The range is half open: lower is included, upper is not. Rows are appended to what the vector
  // already holds, and after a failure it may hold a part of the range.
  select.Blob(1, lower);
  select.Blob(2, upper);
  int rc;
  while ((rc = Sqlite().sqlite3_step(select.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = select.get();
    KnownRow row;
    // The blob belongs to SQLite and is valid only until the next step, so it is copied with its
    // length. A path may hold bytes that are not UTF-8.
    row.path.assign(static_cast<const char*>(Sqlite().sqlite3_column_blob(s, 0)),
                    static_cast<std::size_t>(Sqlite().sqlite3_column_bytes(s, 0)));
    // The types are asked before the values are read, because a NULL column reads as 0 and would
    // look like a real size, time or inode.
    row.hasStat = Sqlite().sqlite3_column_type(s, 1) != SQLITE_NULL && Sqlite().sqlite3_column_type(s, 2) != SQLITE_NULL &&
                  Sqlite().sqlite3_column_type(s, 3) != SQLITE_NULL;
    row.stat.size = Sqlite().sqlite3_column_int64(s, 1);
    row.stat.mtimeNs = Sqlite().sqlite3_column_int64(s, 2);
    // SQLite's integers are signed. An inode above the signed range was stored as a negative
    // number by WriteFileRow, and this cast restores the same 64 bits.
    row.stat.inode = static_cast<std::uint64_t>(Sqlite().sqlite3_column_int64(s, 3));
    const unsigned char* settings = Sqlite().sqlite3_column_text(s, 4);
    row.settings = settings ? reinterpret_cast<const char*>(settings) : "";
    row.scanId = Sqlite().sqlite3_column_int64(s, 5);
    rows.push_back(std::move(row));
  }
  // Resetting ends the read transaction. A reader left open would keep an old snapshot and hold
  // back the checkpoint of the write-ahead log.
  select.Reset();
  return rc == SQLITE_DONE;
}

// The scan's row: its counts, its state and, once it ended, when (-1: not yet).
void BindScanRow(Statement& u, std::int64_t scanId, const ScanCounts& counts, const char* state,
                 std::int64_t finishedNs) {
  // These positions are the numbered parameters of updateScan, where ?1 is the id in the WHERE
  // clause although it comes last in the text. Both places must change together.
  u.Int(1, scanId);
  u.Int(2, counts.seen);
  u.Int(3, counts.read);
  u.Int(4, counts.unchanged);
  u.Int(5, counts.failed);
  u.Int(6, counts.removed);
  u.Int(7, counts.vanished);
  u.Int(8, counts.problems);
  u.Text(9, state);
  if (finishedNs < 0) u.Null(10);
  else u.Int(10, finishedNs);
}

}  // namespace

std::vector<std::string> ScanSchemaStatements() {
  // path_bytes holds the raw path and is the key; path is a form for display. SQLite compares
  // blobs byte by byte, which the range queries over folders depend on. scans.id is the rowid, so
  // BeginScan can fetch it after the insert. diagnostics does not refer to files, because a
  // problem can concern a path that has no row there.
  return {
      "CREATE TABLE scans (\n"
      "  id INTEGER PRIMARY KEY,\n"
      "  started_ns INTEGER NOT NULL,\n"
      "  finished_ns INTEGER,\n"
      "  outcome TEXT NOT NULL,\n"
      "  roots TEXT NOT NULL,\n"
      "  read_options TEXT NOT NULL,\n"
      "  files_seen INTEGER NOT NULL DEFAULT 0,\n"
      "  files_read INTEGER NOT NULL DEFAULT 0,\n"
      "  files_unchanged INTEGER NOT NULL DEFAULT 0,\n"
      "  files_failed INTEGER NOT NULL DEFAULT 0,\n"
      "  files_removed INTEGER NOT NULL DEFAULT 0,\n"
      "  files_vanished INTEGER NOT NULL DEFAULT 0,\n"
      "  problems INTEGER NOT NULL DEFAULT 0\n"
      ")",
      "CREATE TABLE files (\n"
      "  path_bytes BLOB PRIMARY KEY,\n"
      "  path TEXT NOT NULL,\n"
      "  file_size INTEGER,\n"
      "  file_mtime_ns INTEGER,\n"
      "  file_device INTEGER,\n"
      "  file_inode INTEGER,\n"
      "  scan_id INTEGER NOT NULL,\n"
      "  scanned_ns INTEGER NOT NULL,\n"
      "  read_options TEXT NOT NULL,\n"
      "  hresult INTEGER NOT NULL,\n"
      "  error TEXT,\n"
      "  Type INTEGER NOT NULL" +
          ColumnList(RecordProperties()) +
          "\n) WITHOUT ROWID",
      "CREATE INDEX files_by_path ON files (path)",
      "CREATE TABLE cues (\n"
      "  path_bytes BLOB NOT NULL REFERENCES files (path_bytes) ON DELETE CASCADE,\n"
      "  cue INTEGER NOT NULL" +
          ColumnList(RecordCueFields()) +
          ",\n  PRIMARY KEY (path_bytes, cue)\n) WITHOUT ROWID",
      "CREATE TABLE diagnostics (\n"
      "  path_bytes BLOB NOT NULL,\n"
      "  path TEXT NOT NULL,\n"
      "  source TEXT NOT NULL,\n"
      "  n INTEGER NOT NULL,\n"
      "  code TEXT NOT NULL,\n"
      "  byte_offset INTEGER,\n"
      "  message TEXT NOT NULL,\n"
      "  scan_id INTEGER NOT NULL,\n"
      "  PRIMARY KEY (path_bytes, source, n)\n"
      ") WITHOUT ROWID",
  };
}

std::vector<std::vector<std::string>> ScanSchemaMigrations() { return MigrationSteps(); }

// All of these are prepared on db_, so the destructor must release them before it closes the
// connection.
struct ScanStore::Statements {
  Statement begin, commit, insertFile, deleteFile, deleteCues, deleteDiagnostics, insertCue, insertDiagnostic,
      updateScan, deleteTags, deletePictures, insertTag, insertPicture;
};

namespace {

// The folder must exist and be writable: SQLite keeps the write-ahead log beside the database.
bool CheckFolder(const std::string& path, std::string& error) {
  const std::string folder = FolderOf(path);
  if (::access(folder.c_str(), F_OK) != 0) {
    error = fmt::format("{}: the database's folder {} does not exist", path, folder);
    return false;
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    error = fmt::format("{}: the database's folder {} is not writable: a scan keeps its write-ahead log there ({})",
                        path, folder, std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<ScanStore> ScanStore::Open(const std::string& path, const Options& options, std::string& error) {
  std::string why;
  if (!LoadSqlite(why)) {
    error = fmt::format("{}: {}", path, why);
    return nullptr;
  }
  // From here on a failing step just returns: destroying the store closes the connection and the
  // lock's descriptor, as far as they were opened.
  std::unique_ptr<ScanStore> store(new ScanStore());
  store->path_ = path;
  store->options_ = options;
  if (!CheckFolder(path, error)) return nullptr;
  // Asked before Connect, which may create the file. Afterwards a new database could not be told
  // from an empty one that was already there.
  const bool existed = ::access(path.c_str(), F_OK) == 0;
  const int waitMs = WaitMilliseconds(options.lockTimeoutSeconds);
  std::int64_t version = 0;
  // The order matters. The lock comes before the version check, so that no other scan migrates the
  // database in between. The switch to the write-ahead log, which is recorded in the file, waits
  // until the check has accepted the database. Statements come last, as they need the migrated
  // tables.
  if (!store->Connect(waitMs, error) || !store->TakeWriterLock(waitMs, error) ||
      !store->CheckSchemaVersion(existed, version, error) || !store->UseWriteAheadLog(error) ||
      !store->Migrate(version, error) || !store->PlanTagIndexes(error) || !store->PrepareStatements(error)) {
    return nullptr;
  }
  return store;
}

bool ScanStore::Connect(int waitMs, std::string& error) {
  // Without SQLite's mutex, the connection must be used by one thread at a time. A failed open can
  // still leave a handle in db_; it supplies the message here and is closed by the destructor.
  if (Sqlite().sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    error = fmt::format("{}: the database can't be opened: {}", path_, db_ ? Sqlite().sqlite3_errmsg(db_) : "");
    return false;
  }
  Sqlite().sqlite3_busy_timeout(db_, waitMs);
  // SQLite quietly opens a write-protected file for reading only, even when asked for writing.
  // Asking here reports that at once instead of at the first write.
  if (Sqlite().sqlite3_db_readonly(db_, "main") == 1) {
    error = fmt::format("{}: the database is read-only", path_);
    return false;
  }
  return true;
}

bool ScanStore::TakeWriterLock(int waitMs, std::string& error) {
  // One scan at a time writes a database: a lock the system drops when the
  // process ends, however it ends. It is released only after SQLite has
  // closed the file (closing a descriptor drops a process's POSIX locks).
  lockFd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (lockFd_ < 0) {
    error = fmt::format("{}: the database can't be opened: {}", path_, std::strerror(errno));
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // flock has no time limit of its own, so the lock is tried without blocking and tried again
  // after a pause of 50 ms.
  while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) break;  // no locks here (some network file systems): go on
    // Tested after an attempt, so a wait of 0 still tries the lock once.
    if (std::chrono::steady_clock::now() >= deadline) {
      error = fmt::format("{}: another scan is writing this database (waited {:g} s); try again when it is done",
                          path_, options_.lockTimeoutSeconds);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool ScanStore::CheckSchemaVersion(bool existed, std::int64_t& version, std::string& error) {
  bool ok = false;
  version = QueryInt(db_, "PRAGMA user_version", ok);
  if (!ok) {
    error = fmt::format("{}: not a database this program can use: {}", path_, Sqlite().sqlite3_errmsg(db_));
    return false;
  }
  if (version > kScanSchemaVersion) {
    error = fmt::format("{}: the database has schema version {}, made by a newer audioinfo; this one knows "
                        "versions up to {} and leaves it untouched",
                        path_, version, kScanSchemaVersion);
    return false;
  }
  // Version 0 is what SQLite reports for a file that never had one set. With no tables it is an
  // empty file and may become a catalog; with tables it belongs to something else.
  if (version == 0 && existed) {
    const std::int64_t tables = QueryInt(db_, "SELECT count(*) FROM sqlite_master", ok);
    if (!ok || tables > 0) {
      error = fmt::format("{}: an SQLite database of something else (no scan schema): left untouched", path_);
      return false;
    }
  }
  // A damaged database is not written to: what a scan would add could be
  // lost with it, and its rows may be wrong.
  if (existed && version > 0) {
    std::string damage;
    if (!QuickCheck(db_, damage)) {
      error = fmt::format("{}: the database is damaged ({}); it is left untouched. 'audioinfo scan --rebuild "
                          "--db {} ...' scans into a new database and puts it in the old one's place",
                          path_, damage, path_);
      return false;
    }
  }
  return true;
}

bool ScanStore::UseWriteAheadLog(std::string& error) {
  Statement journal(db_, "PRAGMA journal_mode=WAL");
  const unsigned char* mode = journal.ok() && journal.Step() ? Sqlite().sqlite3_column_text(journal.get(), 0) : nullptr;
  if (!mode || std::strcmp(reinterpret_cast<const char*>(mode), "wal") != 0) {
    error = fmt::format("{}: the database can't keep its write-ahead log (its folder {} must be writable): {}", path_,
                        FolderOf(path_), Sqlite().sqlite3_errmsg(db_));
    return false;
  }
  journal = Statement();
  // With a write-ahead log, this level does not sync at each commit: a power cut may undo the last
  // commits but leaves the database consistent.
  return Exec(db_, "PRAGMA synchronous=NORMAL", error);
}

bool ScanStore::Migrate(std::int64_t version, std::string& error) {
  // Each step of the migration runs in one transaction with the new version number.
  const auto migrations = ScanSchemaMigrations();
  // A database at version 1 runs migrations[1], which ends with user_version 2, then
  // migrations[2], and so on. If the process dies in between, the next Open resumes at the last
  // version committed. There must be a step for each version below kScanSchemaVersion.
  for (std::int64_t from = version; from < kScanSchemaVersion; ++from) {
    std::string sql;
    for (const std::string& statement : migrations[static_cast<std::size_t>(from)]) sql += statement + ";\n";
    sql += fmt::format("PRAGMA user_version={};\n", from + 1);
    if (!ExecInTransaction(db_, sql, path_ + ": the database's schema can't be made", error)) return false;
  }
  return true;
}

// A catalog without tag rows (a new one, or one just migrated) gets its
// tags indexes when the scan is done: one sort of all the rows instead of two
// index entries per row as they come. Where there are rows, missing indexes
// (left so by a scan that was killed) are made now. Either way the indexes
// are the schema's, made by its own statements.
bool ScanStore::PlanTagIndexes(std::string& error) {
  bool ok = false;
  // EXISTS stops at the first row, so a large table costs no more than a small one.
  const std::int64_t any = QueryInt(db_, "SELECT EXISTS (SELECT 1 FROM tags)", ok);
  if (!ok) {
    error = fmt::format("{}: the database's tags table can't be read: {}", path_, Sqlite().sqlite3_errmsg(db_));
    return false;
  }
  if (any) return MakeTagIndexes(error);
  std::string sql;
  for (const TagIndex& index : kTagIndexes) sql += fmt::format("DROP INDEX IF EXISTS {};\n", index.name);
  if (!ExecInTransaction(db_, sql, path_ + ": the database's schema can't be changed", error)) return false;
  // Tells FinishScan, or the destructor if the scan never gets there, that the indexes are still
  // to be made.
  tagIndexesLater_ = true;
  return true;
}

// Must not be called inside an open transaction, as it begins its own. "CREATE INDEX tags_by_key
// ..." becomes "CREATE INDEX IF NOT EXISTS tags_by_key ...", so an index that is already there is
// left alone. The flag is cleared only on success, so after a failure the destructor tries once
// more.
bool ScanStore::MakeTagIndexes(std::string& error) {
  std::string sql;
  for (const TagIndex& index : kTagIndexes) {
    // The schema keeps the statement without its IF NOT EXISTS.
    sql += std::string(index.statement).insert(std::strlen("CREATE INDEX "), "IF NOT EXISTS ") + ";\n";
  }
  if (!ExecInTransaction(db_, sql, path_ + ": the tags table's indexes can't be made", error)) return false;
  tagIndexesLater_ = false;
  return true;
}

namespace {

// "INSERT ... (first columns, every member's, last columns) VALUES (?1, ...)":
// numbered parameters, one per column.
std::string InsertStatement(std::string_view verb, std::string_view table, std::string columns, int fixed,
                            std::span<const server::Member* const> members,
                            std::initializer_list<std::string_view> last = {}) {
  // The value fixed must equal the number of names in columns. With "path_bytes, cue", 2 and the
  // members A and B, the result is "(path_bytes, cue, A, B) VALUES (?1, ?2, ?3, ?4)".
  std::string values;
  for (int i = 1; i <= fixed; ++i) values += fmt::format("{}?{}", i > 1 ? ", " : "", i);
  int index = fixed;
  for (const server::Member* m : members) {
    columns += fmt::format(", {}", m->name);
    values += fmt::format(", ?{}", ++index);
  }
  for (std::string_view name : last) {
    columns += fmt::format(", {}", name);
    values += fmt::format(", ?{}", ++index);
  }
  return fmt::format("{} INTO {} ({}) VALUES ({})", verb, table, columns, values);
}

}  // namespace

bool ScanStore::PrepareStatements(std::string& error) {
  auto& s = statements_ = std::make_unique<Statements>();
  sqlite3* db = db_;
  s->begin = Statement(db, "BEGIN IMMEDIATE");
  s->commit = Statement(db, "COMMIT");
  // The twelve fixed columns take ?1 to ?12, the properties start at ?13, and the two named last
  // follow them. WriteFileRow binds by the same count. REPLACE is needed because WriteRead leaves
  // the old row of a known file in place.
  s->insertFile = Statement(db, InsertStatement("INSERT OR REPLACE", "files",
                                                "path_bytes, path, file_size, file_mtime_ns, file_device, file_inode, "
                                                "scan_id, scanned_ns, read_options, hresult, error, Type",
                                                12, RecordProperties(), {"BitrateBitsPerSecond", "DurationSeconds"}));
  s->deleteFile = Statement(db, "DELETE FROM files WHERE path_bytes = ?1");
  s->deleteCues = Statement(db, "DELETE FROM cues WHERE path_bytes = ?1");
  s->deleteDiagnostics = Statement(db, "DELETE FROM diagnostics WHERE path_bytes = ?1");
  // A plain INSERT: a cue with the same path and number would break the primary key, so WriteRead
  // removes the old rows first.
  s->insertCue = Statement(db, InsertStatement("INSERT", "cues", "path_bytes, cue", 2, RecordCueFields()));
  // A second entry with the same path, source and n takes the place of the first, so a path keeps
  // one "scan" entry at n = 0.
  s->insertDiagnostic = Statement(db,
                                  "INSERT OR REPLACE INTO diagnostics (path_bytes, path, source, n, code, byte_offset, "
                                  "message, scan_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  s->deleteTags = Statement(db, "DELETE FROM tags WHERE path_bytes = ?1");
  s->deletePictures = Statement(db, "DELETE FROM pictures WHERE path_bytes = ?1");
  s->insertTag = Statement(db, "INSERT INTO tags (path_bytes, position, key, value) VALUES (?1, ?2, ?3, ?4)");
  s->insertPicture = Statement(db,
                               "INSERT INTO pictures (path_bytes, position, type, mime, description, width, height, "
                               "depth, size, sha256) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  s->updateScan = Statement(db,
                            "UPDATE scans SET files_seen = ?2, files_read = ?3, files_unchanged = ?4, files_failed = ?5, "
                            "files_removed = ?6, files_vanished = ?7, problems = ?8, outcome = ?9, finished_ns = ?10 "
                            "WHERE id = ?1");
  // Preparing checks the names against the real tables, so a missing column stops Open rather than
  // a scan halfway. A statement added to the struct must be listed here too.
  for (const Statement* statement : {&s->begin, &s->commit, &s->insertFile, &s->deleteFile, &s->deleteCues,
                                     &s->deleteDiagnostics, &s->insertCue, &s->insertDiagnostic, &s->updateScan,
                                     &s->deleteTags, &s->deletePictures, &s->insertTag, &s->insertPicture}) {
    if (!statement->ok()) {
      error = fmt::format("{}: the database's tables are not as expected: {}", path_, Sqlite().sqlite3_errmsg(db));
      return false;
    }
  }
  return true;
}

// The order is fixed. An unfinished batch is rolled back first, since MakeTagIndexes begins a
// transaction of its own; what was committed earlier stays.
ScanStore::~ScanStore() {
  std::string ignored;
  if (inTransaction_) Exec(db_, "ROLLBACK", ignored);
  // A scan that ended without FinishScan still leaves the schema whole.
  if (tagIndexesLater_ && db_) MakeTagIndexes(ignored);
  // sqlite3_close refuses to close a connection that still has statements, so they go first.
  statements_.reset();
  if (db_) Sqlite().sqlite3_close(db_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

// Must succeed before Known or Write is used. The scan's row and the clearing of old diagnostics
// share one transaction, so either both happen or neither does.
bool ScanStore::BeginScan(const std::vector<std::string>& roots, const ReadSettings& settings, std::string& error) {
  roots_ = roots;
  settingsText_ = settings.Text();
  std::string rootText;
  for (const std::string& root : roots) rootText += (rootText.empty() ? "" : "\n") + DisplayPath(root);
  if (!Exec(db_, "BEGIN IMMEDIATE", error)) return false;
  // The outcome stays 'running' until FinishScan replaces it, so a scan that was killed can be
  // recognised by it.
  Statement insert(db_, "INSERT INTO scans (started_ns, outcome, roots, read_options) VALUES (?1, 'running', ?2, ?3)");
  insert.Int(1, NowNs());
  insert.Text(2, rootText);
  insert.Text(3, settingsText_);
  bool ok = insert.ok() && insert.Run();
  scanId_ = Sqlite().sqlite3_last_insert_rowid(db_);
  // What the last scan met under these roots is met again (or not) by this one.
  Statement clear(db_, "DELETE FROM diagnostics WHERE source = 'scan' AND path_bytes >= ?1 AND path_bytes < ?2");
  for (const std::string& root : roots) {
    if (!ok) break;
    bool folder = IsFolder(root);
    clear.Blob(1, folder ? FolderRangeStart(root) : root);
    // Appending a zero byte gives the very next string in byte order, so the range from root to
    // root + '\0' holds that one path and nothing else.
    clear.Blob(2, folder ? FolderRangeEnd(root) : root + '\0');
    ok = clear.Run();
    // Clears the entry of the root's own path, whether or not the folder's range includes it. For
    // a root that is a file this repeats the first delete, which does no harm.
    clear.Blob(1, root);
    clear.Blob(2, root + '\0');
    ok = ok && clear.Run();
  }
  if (!ok) {
    // Read before the ROLLBACK, which would replace the connection's message.
    error = Sqlite().sqlite3_errmsg(db_);
    std::string ignored;
    Exec(db_, "ROLLBACK", ignored);
    return false;
  }
  return Exec(db_, "COMMIT", error);
}

// Call it after BeginScan, whose roots, settings text and scan id it passes on.
std::unique_ptr<KnownFiles> ScanStore::Known(std::string& error) {
  sqlite3* opened = nullptr;
  // A connection of its own: under the write-ahead log it can read while a batch is being written,
  // and it sees only what has been committed.
  if (Sqlite().sqlite3_open_v2(path_.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    error = fmt::format("{}: the database can't be read: {}", path_, opened ? Sqlite().sqlite3_errmsg(opened) : "");
    Sqlite().sqlite3_close(opened);
    return nullptr;
  }
  // The reader and its statement live as long as the walk that asks them.
  struct Reader {
    sqlite3* db = nullptr;
    Statement select;
    ~Reader() {
      // Members are destroyed only after this body has run, so the statement is finalized by hand
      // before the connection closes.
      select = Statement();
      Sqlite().sqlite3_close(db);
    }
  };
  // The lambda below holds a share of the reader, so the connection stays open until the last copy
  // of that lambda is gone, independently of the store's own connection.
  auto reader = std::make_shared<Reader>();
  reader->db = opened;
  Sqlite().sqlite3_busy_timeout(opened, WaitMilliseconds(options_.lockTimeoutSeconds));
  // FetchKnownRows reads these columns by position, 0 to 5. Because of the LIMIT, one call may
  // return just the beginning of a range, in path order.
  reader->select = Statement(opened, fmt::format("SELECT path_bytes, file_size, file_mtime_ns, file_inode, read_options, "
                                                 "scan_id FROM files WHERE path_bytes >= ?1 AND path_bytes < ?2 "
                                                 "ORDER BY path_bytes LIMIT {}",
                                                 kKnownRowsPerFetch));
  if (!reader->select.ok()) {
    error = fmt::format("{}: the database's files table can't be read", path_);
    return nullptr;
  }
  return std::make_unique<RangeKnownFiles>(
      roots_, settingsText_, scanId_,
      [reader](const std::string& lower, const std::string& upper, std::vector<KnownRow>& rows) {
        return FetchKnownRows(reader->select, lower, upper, rows);
      });
}

bool ScanStore::BeginTransaction(std::string& error) {
  // Does nothing when a transaction is open, so Write and Commit can both call it without asking.
  // The batch's age counts from the BEGIN that succeeded.
  if (inTransaction_) return true;
  if (!statements_->begin.Run()) {
    error = fmt::format("{}: {}", path_, Sqlite().sqlite3_errmsg(db_));
    return false;
  }
  inTransaction_ = true;
  transactionStartNs_ = MonotonicNs();
  return true;
}

bool ScanStore::Write(const ScanItem& item, const ScanCounts& counts, std::string& error) {
  // An unchanged file costs no write at all: its row keeps the scan_id of the scan that last read
  // it.
  if (item.kind == ScanItem::Kind::Unchanged) return true;
  if (item.kind == ScanItem::Kind::Vanished && !item.wasKnown) return true;
  if (!BeginTransaction(error)) return false;
  bool ok = true;
  switch (item.kind) {
    case ScanItem::Kind::Removed:
    case ScanItem::Kind::Vanished:
      ok = RemoveRows(item.path, true);
      break;
    case ScanItem::Kind::Problem:
      ok = AddDiagnostic(item.path, "scan", 0, item.problem.code, -1, item.problem.message);
      break;
    case ScanItem::Kind::Read:
      ok = WriteRead(item);
      break;
    case ScanItem::Kind::Unchanged:
      break;
  }
  if (!ok) {
    error = fmt::format("{}: {}", path_, Sqlite().sqlite3_errmsg(db_));
    return false;
  }
  // Counts items, not table rows: a file with 30 tag values and 2 pictures adds 1. This number is
  // what batchRows is compared with.
  ++pending_;
  return CommitWhenBatchIsFull(counts, error);
}

// Deletes from each table by hand, because SQLite follows ON DELETE CASCADE only where foreign
// keys are switched on for the connection, and diagnostics has no such reference. With withFile
// false the files row stays, to be replaced by WriteFileRow.
bool ScanStore::RemoveRows(const std::string& path, bool withFile) {
  Statements& s = *statements_;
  bool ok = true;
  if (withFile) {
    s.deleteFile.Blob(1, path);
    ok = s.deleteFile.Run();
  }
  s.deleteCues.Blob(1, path);
  ok = ok && s.deleteCues.Run();
  s.deleteTags.Blob(1, path);
  ok = ok && s.deleteTags.Run();
  s.deletePictures.Blob(1, path);
  ok = ok && s.deletePictures.Run();
  s.deleteDiagnostics.Blob(1, path);
  return ok && s.deleteDiagnostics.Run();
}

// path, source and n form the key, so callers number the entries of one source themselves. A
// negative offset means there is none and is stored as NULL.
bool ScanStore::AddDiagnostic(const std::string& path, const char* source, int n, const std::string& code,
                              std::int64_t offset, const std::string& message) {
  Statement& d = statements_->insertDiagnostic;
  d.Blob(1, path);
  d.Text(2, DisplayPath(path));
  d.Text(3, source);
  d.Int(4, n);
  d.Text(5, code);
  if (offset >= 0) {
    d.Int(6, offset);
  } else {
    d.Null(6);
  }
  d.Text(7, DisplayPath(message));  // TEXT is UTF-8, whatever a message quotes
  d.Int(8, scanId_);
  return d.Run();
}

// A file read: its row, its cues and its findings, in place of what was there.
bool ScanStore::WriteRead(const ScanItem& item) {
  // A file that was not known has no rows to clear, which saves four deletes. The files row is
  // then written before the rows that refer to it.
  bool ok = !item.wasKnown || RemoveRows(item.path, false);
  ok = ok && WriteFileRow(item) && WriteCueRows(item) && WriteTagRows(item);
  int n = 0;
  for (const Finding& finding : item.record.findings) {
    ok = ok && AddDiagnostic(item.path, "read", ++n, finding.code, finding.offset, finding.message);
  }
  // Stored under "scan" with n = 0, so it can't collide with the findings above, which use "read"
  // and count from 1.
  if (ok && item.changedDuringRead) {
    ok = AddDiagnostic(item.path, "scan", 0, "changed-during-scan",
                       -1, "the file changed while it was read; the next scan reads it again");
  }
  return ok;
}

bool ScanStore::WriteFileRow(const ScanItem& item) {
  const FileRecord& record = item.record;
  Statement& f = statements_->insertFile;
  // Bound as they are: everything here outlives the step.
  const std::string shownPath = DisplayPath(item.path);
  const std::string shownError = record.error.empty() ? std::string() : DisplayPath(record.error);
  f.KeptBlob(1, item.path);
  f.KeptText(2, shownPath);
  // Without a stat, parameters 3 to 6 stay unbound and become NULL; FetchKnownRows later turns
  // that into hasStat = false.
  if (item.hasStat) {
    f.Int(3, item.stat.size);
    f.Int(4, item.stat.mtimeNs);
    f.Int(5, static_cast<std::int64_t>(item.stat.device));
    f.Int(6, static_cast<std::int64_t>(item.stat.inode));
  }
  f.Int(7, scanId_);
  f.Int(8, NowNs());
  f.KeptText(9, settingsText_);
  // Going through the unsigned type stores the code as a positive number: 0x80004005 becomes
  // 2147500037, not -2147467259.
  f.Int(10, static_cast<std::uint32_t>(record.hresult));
  // The failure's message, or why the file is not audio, as the JSON line has it.
  if (!record.error.empty()) f.KeptText(11, shownError);
  f.Int(12, record.type);
  int index = 12;
  // The properties must come in the order of RecordProperties(). The third one has index 15 and is
  // looked up at 15 - 13 = 2. A text member without text becomes NULL instead of a number.
  for (const PropertyValue& value : record.properties) {
    ++index;
    if (value.text) {
      f.KeptText(index, *value.text);
    } else if (IsTextMember(*RecordProperties()[static_cast<std::size_t>(index - 13)])) {
      f.Null(index);
    } else {
      f.Int(index, value.number);
    }
  }
  // These continue from the last property, so a list of another length than RecordProperties()
  // would put both values into the wrong columns.
  f.Int(++index, record.bitrateBitsPerSecond);
  f.Real(++index, record.durationSeconds);
  return f.Run();
}

bool ScanStore::WriteCueRows(const ScanItem& item) {
  // Cues are numbered from 1 in the order of the record, and field i goes to parameter i + 3,
  // after the path and the number.
  int cueNumber = 0;
  for (const auto& cue : item.record.cues) {
    Statement& c = statements_->insertCue;
    c.KeptBlob(1, item.path);
    c.Int(2, ++cueNumber);
    int column = 2;
    for (std::size_t i = 0; i < cue.size(); ++i) {
      ++column;
      if (cue[i].text) {
        c.KeptText(column, *cue[i].text);
      } else if (IsTextMember(*RecordCueFields()[i])) {
        c.Null(column);
      } else {
        c.Int(column, cue[i].number);
      }
    }
    if (!c.Run()) return false;
  }
  return true;
}

// Each value of the tag map in file order (position 1, 2, ...), and each
// picture in the file's order.
bool ScanStore::WriteTagRows(const ScanItem& item) {
  // One row per value; a single-row insert needs no statement journal, as a
  // multi-row one does. The bytes are bound as they are: they outlive the step.
  Statement& t = statements_->insertTag;
  // The position runs on across keys: an entry with two values followed by one with a single value
  // gives 1, 2 and 3. That keeps the primary key unique when a key has several values or appears
  // twice.
  int position = 0;
  for (const TagEntry& entry : item.record.tags) {
    for (const std::string& value : entry.values) {
      t.KeptBlob(1, item.path);
      t.Int(2, ++position);
      t.KeptText(3, entry.key);
      t.KeptText(4, value);
      if (!t.Run()) return false;
    }
  }
  // Starts again, because pictures has a primary key of its own.
  position = 0;
  for (const PictureRecord& picture : item.record.pictures) {
    Statement& p = statements_->insertPicture;
    p.Blob(1, item.path);
    p.Int(2, ++position);
    p.Int(3, picture.type);
    p.Text(4, picture.mime);
    p.Text(5, picture.description);
    int column = 5;
    // Fills parameters 6, 7 and 8 in this order; a zero is stored as NULL, so a query does not
    // take it for a measured size.
    for (std::uint32_t value : {picture.width, picture.height, picture.depth}) {
      if (value) {
        p.Int(++column, value);
      } else {
        p.Null(++column);
      }
    }
    p.Int(9, static_cast<std::int64_t>(picture.size));
    if (picture.sha256.empty()) {
      p.Null(10);
    } else {
      p.Text(10, picture.sha256);
    }
    if (!p.Run()) return false;
  }
  return true;
}

bool ScanStore::CommitWhenBatchIsFull(const ScanCounts& counts, std::string& error) {
  // Either limit is enough: a batchSeconds of 2 means 2,000,000,000 ns since the BEGIN. The age is
  // looked at only after an item was written, so no commit happens while nothing arrives, and a
  // value of 0 commits after each written item.
  const bool batchFull = pending_ >= options_.batchRows ||
                         MonotonicNs() - transactionStartNs_ >= static_cast<std::int64_t>(options_.batchSeconds * 1e9);
  return !batchFull || Commit(counts, error);
}

bool ScanStore::Commit(const ScanCounts& counts, std::string& error) {
  // Opens a transaction if none is open, so the counts are saved even when no item is waiting.
  // Otherwise they join the batch, and the scan's row always matches the file rows committed with
  // it.
  if (!BeginTransaction(error)) return false;
  Statements& s = *statements_;
  BindScanRow(s.updateScan, scanId_, counts, "running", -1);
  bool ok = s.updateScan.Run() && s.commit.Run();
  if (!ok) {
    error = fmt::format("{}: {}", path_, Sqlite().sqlite3_errmsg(db_));
    std::string ignored;
    Exec(db_, "ROLLBACK", ignored);
    inTransaction_ = false;
    return false;
  }
  inTransaction_ = false;
  pending_ = 0;
  ++commits_;
  // Called after the batch's state has been reset, with the number of commits this store has made
  // so far.
  if (afterCommit_) afterCommit_(commits_);
  return true;
}

// The remaining items are committed first, and only then does the row get its final outcome and
// end time, as a statement of its own. A process that dies in between leaves the scan marked
// "running".
bool ScanStore::FinishScan(const ScanCounts& counts, bool complete, std::string& error) {
  if (!Commit(counts, error)) return false;
  Statement& u = statements_->updateScan;
  BindScanRow(u, scanId_, counts, complete ? "complete" : "interrupted", NowNs());
  if (!u.Run()) {
    error = fmt::format("{}: {}", path_, Sqlite().sqlite3_errmsg(db_));
    return false;
  }
  // Nothing is open at this point, as MakeTagIndexes requires. Tags of a catalog that began
  // without any are sorted into their indexes here, all at once.
  return !tagIndexesLater_ || MakeTagIndexes(error);
}

}  // namespace audioinfo::cli
