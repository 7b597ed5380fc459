#include "library/pg_store.h"


#include <chrono>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "library/known_files.h"
#include "library/libpq_api.h"
#include "library/scan_store.h"
#include "library/scan_walker.h"
#include "platform/text/utf.h"

namespace audioinfo::cli {
namespace {

// Schema changes of concurrent scans are made one at a time: the first scan
// of an empty database creates the tables while the others wait.
constexpr std::int64_t kSchemaLockKey = 0x6175'6469'6f69'6e66;  // "audioinf"
// Two scans that write the same rows at once may deadlock or conflict; the
// loser's batch is written again from the start.
constexpr int kBatchAttempts = 8;


std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct ResultDeleter {
  void operator()(PGresult* result) const { Libpq().PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnectionDeleter {
  void operator()(PGconn* connection) const { Libpq().PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;

// A statement's parameters, all in binary form: bytes as they are, numbers
// as 8-byte integers in network order.
class Params {
 public:
  void Bytes(std::string_view bytes) { Add(std::string(bytes)); }
  void Text(std::string_view text) { Add(PostgresText(text)); }
  void Int(std::int64_t value) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint64_t>(value) >> (56 - 8 * i)) & 0xFF);
    Add(std::move(bytes));
  }
  void Real(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Int(static_cast<std::int64_t>(bits));
  }
  void Null() {
    storage_.emplace_back();
    isNull_.push_back(true);
  }
  // A one-dimensional text[] in the binary array form: dimensions, element
  // type, then each element's length and UTF-8 bytes.
  template <typename Texts>
  void TextArray(const Texts& texts) {
    constexpr std::uint32_t kTextType = 25;  // the text type's OID
    std::string bytes;
    auto put = [&](std::uint32_t value) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    };
    put(1);  // dimensions
    put(0);  // no nulls
    put(kTextType);
    put(static_cast<std::uint32_t>(texts.size()));
    put(1);  // the first index
    for (std::string_view text : texts) {
      const std::string element = PostgresText(text);
      put(static_cast<std::uint32_t>(element.size()));
      bytes += element;
    }
    Add(std::move(bytes));
  }

  int count() const { return static_cast<int>(storage_.size()); }
  // Valid until the next Add.
  const char* const* values() {
    pointers_.clear();
    lengths_.clear();
    for (std::size_t i = 0; i < storage_.size(); ++i) {
      pointers_.push_back(isNull_[i] ? nullptr : storage_[i].data());
      lengths_.push_back(static_cast<int>(storage_[i].size()));
    }
    formats_.assign(storage_.size(), 1);
    return pointers_.data();
  }
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  void Add(std::string bytes) {
    storage_.push_back(std::move(bytes));
    isNull_.push_back(false);
  }

  std::vector<std::string> storage_;
  std::vector<bool> isNull_;
  std::vector<const char*> pointers_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

// What a failed call says, without libpq's trailing newline.
std::string Message(PGconn* connection, const PGresult* result = nullptr) {
  std::string text = result && Libpq().PQresultErrorMessage(result)[0] != '\0' ? Libpq().PQresultErrorMessage(result)
                                                                        : Libpq().PQerrorMessage(connection);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string SqlState(const PGresult* result) {
  const char* state = result ? Libpq().PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

bool Succeeded(const PGresult* result) {
  const ExecStatusType status = result ? Libpq().PQresultStatus(result) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::int64_t BinaryInt(const PGresult* result, int row, int column) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(Libpq().PQgetvalue(result, row, column));
  const int length = Libpq().PQgetlength(result, row, column);
  std::uint64_t value = 0;
  for (int i = 0; i < length && i < 8; ++i) value = (value << 8) | bytes[i];
  return static_cast<std::int64_t>(value);
}

std::string BinaryBytes(const PGresult* result, int row, int column) {
  return std::string(Libpq().PQgetvalue(result, row, column), static_cast<std::size_t>(Libpq().PQgetlength(result, row, column)));
}

class PostgresStore final : public CatalogStore {
 public:
  PostgresStore(Connection connection, std::string conninfo, const Options& options)
      : connection_(std::move(connection)),
        conninfo_(std::move(conninfo)),
        shown_(RedactedConnectionString(conninfo_)),
        options_(options) {}

  ~PostgresStore() override {
    if (inTransaction_) Exec("ROLLBACK");
  }

  // Creates or checks the tables, then prepares the statements.
  bool Prepare(std::string& error);

  bool BeginScan(const std::vector<std::string>& roots, const ReadSettings& settings, std::string& error) override;
  std::unique_ptr<KnownFiles> Known(std::string& error) override;
  bool Write(const ScanItem& item, const ScanCounts& counts, std::string& error) override;
  bool FinishScan(const ScanCounts& counts, bool complete, std::string& error) override;

 private:
  PGconn* db() const { return connection_.get(); }
  Result Exec(const std::string& sql) { return Result(Libpq().PQexec(db(), sql.c_str())); }
  Result Run(const char* statement, Params& params) {
    const char* const* values = params.values();
    return Result(Libpq().PQexecPrepared(db(), statement, params.count(), values, params.lengths(), params.formats(), 1));
  }
  Result RunSql(const std::string& sql, Params& params) {
    const char* const* values = params.values();
    return Result(Libpq().PQexecParams(db(), sql.c_str(), params.count(), nullptr, values, params.lengths(), params.formats(), 1));
  }
  std::string Failure(const PGresult* result) const { return fmt::format("{}: {}", shown_, Message(db(), result)); }

  bool MakeSchema(std::string& error);
  bool PrepareStatements(std::string& error);
  // Writes the pending items and the scan's row in one transaction, again
  // from the start when a concurrent scan's transaction won a conflict.
  bool Commit(const ScanCounts& counts, const char* outcome, std::int64_t finishedNs, std::string& error);
  bool WriteItem(const ScanItem& item, const PGresult*& failed, Result& keep);

  Connection connection_;
  std::string conninfo_;
  std::string shown_;
  Options options_;
  std::vector<std::string> roots_;
  std::string settingsText_;
  std::int64_t scanId_ = 0;
  bool inTransaction_ = false;
  std::vector<ScanItem> pending_;
  std::int64_t batchStartNs_ = 0;
  int commits_ = 0;
};

bool PostgresStore::Prepare(std::string& error) {
  Exec("SET client_min_messages = warning");
  return MakeSchema(error) && PrepareStatements(error);
}

bool PostgresStore::MakeSchema(std::string& error) {
  auto fail = [&](const PGresult* result) {
    error = Failure(result);
    Exec("ROLLBACK");
    return false;
  };
  Result begin = Exec("BEGIN");
  if (!Succeeded(begin.get())) return fail(begin.get());
  Result lock = Exec(fmt::format("SELECT pg_advisory_xact_lock({})", kSchemaLockKey));
  if (!Succeeded(lock.get())) return fail(lock.get());
  Result tables = Exec(
      "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
      "AND c.relname IN ('audioinfo_schema', 'scans', 'files', 'cues', 'diagnostics', 'tags', 'pictures')");
  if (!Succeeded(tables.get())) return fail(tables.get());
  std::set<std::string> present;
  for (int row = 0; row < Libpq().PQntuples(tables.get()); ++row) present.insert(Libpq().PQgetvalue(tables.get(), row, 0));
  std::int64_t version = 0;
  if (present.count("audioinfo_schema") == 0) {
    if (!present.empty()) {
      error = fmt::format("{}: a PostgreSQL database of something else (it has a table named {} but no scan schema): "
                          "left untouched",
                          shown_, *present.begin());
      Exec("ROLLBACK");
      return false;
    }
    Result made = Exec("CREATE TABLE audioinfo_schema (version INTEGER NOT NULL)");
    if (!Succeeded(made.get())) return fail(made.get());
    Result first = Exec("INSERT INTO audioinfo_schema (version) VALUES (0)");
    if (!Succeeded(first.get())) return fail(first.get());
  } else {
    Result read = Exec("SELECT version FROM audioinfo_schema");
    if (!Succeeded(read.get())) return fail(read.get());
    if (Libpq().PQntuples(read.get()) != 1) {
      error = fmt::format("{}: the catalog is damaged: its schema table has {} rows, not one; left untouched", shown_,
                          Libpq().PQntuples(read.get()));
      Exec("ROLLBACK");
      return false;
    }
    version = std::strtoll(Libpq().PQgetvalue(read.get(), 0, 0), nullptr, 10);
  }
  if (version > kScanSchemaVersion) {
    error = fmt::format("{}: the catalog has schema version {}, made by a newer audioinfo; this one knows versions up "
                        "to {} and leaves it untouched",
                        shown_, version, kScanSchemaVersion);
    Exec("ROLLBACK");
    return false;
  }
  const auto migrations = ScanSchemaMigrations();
  for (std::int64_t from = version; from < kScanSchemaVersion; ++from) {
    for (const std::string& statement : migrations[static_cast<std::size_t>(from)]) {
      Result step = Exec(PostgresSchemaStatement(statement));
      if (!Succeeded(step.get())) return fail(step.get());
    }
  }
  Result mark = Exec(fmt::format("UPDATE audioinfo_schema SET version = {}", kScanSchemaVersion));
  if (!Succeeded(mark.get())) return fail(mark.get());
  Result commit = Exec("COMMIT");
  if (!Succeeded(commit.get())) return fail(commit.get());
  return true;
}

bool PostgresStore::PrepareStatements(std::string& error) {
  std::string columns = "path_bytes, path, file_size, file_mtime_ns, file_device, file_inode, scan_id, scanned_ns, "
                        "read_options, hresult, error, Type";
  std::string values = "$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12";
  std::string updates;
  int index = 12;
  for (const server::Member* m : RecordProperties()) {
    columns += fmt::format(", {}", m->name);
    values += fmt::format(", ${}", ++index);
  }
  // The values in one unit for every type, after the properties.
  columns += ", BitrateBitsPerSecond, DurationSeconds";
  values += fmt::format(", ${}, ${}", index + 1, index + 2);
  for (std::string_view column : {"path", "file_size", "file_mtime_ns", "file_device", "file_inode", "scan_id",
                                  "scanned_ns", "read_options", "hresult", "error", "Type", "BitrateBitsPerSecond",
                                  "DurationSeconds"}) {
    updates += fmt::format("{}{} = EXCLUDED.{}", updates.empty() ? "" : ", ", column, column);
  }
  for (const server::Member* m : RecordProperties()) updates += fmt::format(", {} = EXCLUDED.{}", m->name, m->name);
  std::string cueColumns = "path_bytes, cue";
  std::string cueValues = "$1, $2";
  index = 2;
  for (const server::Member* m : RecordCueFields()) {
    cueColumns += fmt::format(", {}", m->name);
    cueValues += fmt::format(", ${}", ++index);
  }
  const std::pair<const char*, std::string> statements[] = {
      {"insert_file", fmt::format("INSERT INTO files ({}) VALUES ({}) ON CONFLICT (path_bytes) DO UPDATE SET {}",
                                  columns, values, updates)},
      {"delete_file", "DELETE FROM files WHERE path_bytes = $1"},
      // A file's cues, tags, pictures and findings in one statement (one
      // round trip).
      {"delete_rows",
       "WITH c AS (DELETE FROM cues WHERE path_bytes = $1), t AS (DELETE FROM tags WHERE path_bytes = $1), "
       "p AS (DELETE FROM pictures WHERE path_bytes = $1) DELETE FROM diagnostics WHERE path_bytes = $1"},
      // A file's tag rows in one statement (one round trip): its keys and
      // values as two arrays, positions 1, 2, ... in their order.
      {"insert_tags", "INSERT INTO tags (path_bytes, position, key, value) SELECT $1::bytea, t.n, t.k, t.v "
                      "FROM unnest($2::text[], $3::text[]) WITH ORDINALITY AS t (k, v, n) "
                      "ON CONFLICT (path_bytes, position) DO NOTHING"},
      {"insert_picture", "INSERT INTO pictures (path_bytes, position, type, mime, description, width, height, depth, "
                         "size, sha256) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                         "ON CONFLICT (path_bytes, position) DO NOTHING"},
      {"insert_cue", fmt::format("INSERT INTO cues ({}) VALUES ({}) ON CONFLICT (path_bytes, cue) DO NOTHING",
                                 cueColumns, cueValues)},
      {"insert_diagnostic",
       "INSERT INTO diagnostics (path_bytes, path, source, n, code, byte_offset, message, scan_id) "
       "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (path_bytes, source, n) DO UPDATE SET "
       "path = EXCLUDED.path, code = EXCLUDED.code, byte_offset = EXCLUDED.byte_offset, message = EXCLUDED.message, "
       "scan_id = EXCLUDED.scan_id"},
      {"update_scan",
       "UPDATE scans SET files_seen = $2, files_read = $3, files_unchanged = $4, files_failed = $5, "
       "files_removed = $6, files_vanished = $7, problems = $8, outcome = $9, finished_ns = $10 WHERE id = $1"},
  };
  for (const auto& [name, sql] : statements) {
    Result prepared(Libpq().PQprepare(db(), name, sql.c_str(), 0, nullptr));
    if (!Succeeded(prepared.get())) {
      error = fmt::format("{}: the catalog's tables are not as expected: {}", shown_, Message(db(), prepared.get()));
      return false;
    }
  }
  return true;
}

bool PostgresStore::BeginScan(const std::vector<std::string>& roots, const ReadSettings& settings, std::string& error) {
  roots_ = roots;
  settingsText_ = settings.Text();
  std::string rootText;
  for (const std::string& root : roots) rootText += (rootText.empty() ? "" : "\n") + DisplayPath(root);
  auto fail = [&](const PGresult* result) {
    error = Failure(result);
    Exec("ROLLBACK");
    return false;
  };
  Result begin = Exec("BEGIN");
  if (!Succeeded(begin.get())) return fail(begin.get());
  Params row;
  row.Int(NowNs());
  row.Text(rootText);
  row.Text(settingsText_);
  Result inserted = RunSql(
      "INSERT INTO scans (started_ns, outcome, roots, read_options) VALUES ($1::bigint, 'running', $2::text, $3::text) "
      "RETURNING id",
      row);
  if (!Succeeded(inserted.get()) || Libpq().PQntuples(inserted.get()) != 1) return fail(inserted.get());
  scanId_ = BinaryInt(inserted.get(), 0, 0);
  // What the last scan met under these roots is met again (or not) by this one.
  for (const std::string& root : roots) {
    const bool folder = IsFolder(root);
    for (const auto& [lower, upper] : {std::pair{folder ? FolderRangeStart(root) : root,
                                                 folder ? FolderRangeEnd(root) : root + '\0'},
                                       std::pair{root, root + '\0'}}) {
      Params range;
      range.Bytes(lower);
      range.Bytes(upper);
      Result cleared = RunSql(
          "DELETE FROM diagnostics WHERE source = 'scan' AND path_bytes >= $1::bytea AND path_bytes < $2::bytea", range);
      if (!Succeeded(cleared.get())) return fail(cleared.get());
    }
  }
  Result commit = Exec("COMMIT");
  if (!Succeeded(commit.get())) return fail(commit.get());
  return true;
}

std::unique_ptr<KnownFiles> PostgresStore::Known(std::string& error) {
  // The walk asks from its own thread: a connection of its own.
  auto reader = std::shared_ptr<PGconn>(Libpq().PQconnectdb(conninfo_.c_str()), Libpq().PQfinish);
  if (!reader || Libpq().PQstatus(reader.get()) != CONNECTION_OK) {
    error = fmt::format("{}: the catalog can't be read: {}", shown_, Message(reader.get()));
    return nullptr;
  }
  const std::string shown = shown_;
  return std::make_unique<RangeKnownFiles>(
      roots_, settingsText_, scanId_,
      [reader, shown](const std::string& lower, const std::string& upper, std::vector<KnownRow>& rows) {
        Params range;
        range.Bytes(lower);
        range.Bytes(upper);
        const std::string sql = fmt::format(
            "SELECT path_bytes, file_size, file_mtime_ns, file_inode, read_options, scan_id FROM files "
            "WHERE path_bytes >= $1::bytea AND path_bytes < $2::bytea ORDER BY path_bytes LIMIT {}",
            kKnownRowsPerFetch);
        const char* const* values = range.values();
        Result result(Libpq().PQexecParams(reader.get(), sql.c_str(), range.count(), nullptr, values, range.lengths(),
                                   range.formats(), 1));
        if (!Succeeded(result.get())) return false;
        for (int r = 0; r < Libpq().PQntuples(result.get()); ++r) {
          KnownRow row;
          row.path = BinaryBytes(result.get(), r, 0);
          row.hasStat = !Libpq().PQgetisnull(result.get(), r, 1) && !Libpq().PQgetisnull(result.get(), r, 2) &&
                        !Libpq().PQgetisnull(result.get(), r, 3);
          if (row.hasStat) {
            row.stat.size = BinaryInt(result.get(), r, 1);
            row.stat.mtimeNs = BinaryInt(result.get(), r, 2);
            row.stat.inode = static_cast<std::uint64_t>(BinaryInt(result.get(), r, 3));
          }
          row.settings = BinaryBytes(result.get(), r, 4);
          row.scanId = BinaryInt(result.get(), r, 5);
          rows.push_back(std::move(row));
        }
        return true;
      });
}

bool PostgresStore::Write(const ScanItem& item, const ScanCounts& counts, std::string& error) {
  if (item.kind == ScanItem::Kind::Unchanged) return true;
  if (item.kind == ScanItem::Kind::Vanished && !item.wasKnown) return true;
  if (pending_.empty()) batchStartNs_ = MonotonicNs();
  pending_.push_back(item);
  const bool batchFull = pending_.size() >= options_.batchRows ||
                         MonotonicNs() - batchStartNs_ >= static_cast<std::int64_t>(options_.batchSeconds * 1e9);
  return !batchFull || Commit(counts, "running", -1, error);
}

bool PostgresStore::WriteItem(const ScanItem& item, const PGresult*& failed, Result& keep) {
  auto run = [&](const char* statement, Params& params) {
    keep = Run(statement, params);
    if (Succeeded(keep.get())) return true;
    failed = keep.get();
    return false;
  };
  auto byPath = [&](const char* statement) {
    Params params;
    params.Bytes(item.path);
    return run(statement, params);
  };
  auto addDiagnostic = [&](const char* source, int n, const std::string& code, std::int64_t offset,
                           const std::string& message) {
    Params d;
    d.Bytes(item.path);
    d.Text(DisplayPath(item.path));
    d.Text(source);
    d.Int(n);
    d.Text(code);
    if (offset >= 0) {
      d.Int(offset);
    } else {
      d.Null();
    }
    d.Text(DisplayPath(message));
    d.Int(scanId_);
    return run("insert_diagnostic", d);
  };
  switch (item.kind) {
    case ScanItem::Kind::Removed:
    case ScanItem::Kind::Vanished:
      return byPath("delete_rows") && byPath("delete_file");
    case ScanItem::Kind::Problem:
      return addDiagnostic("scan", 0, item.problem.code, -1, item.problem.message);
    case ScanItem::Kind::Unchanged:
      return true;
    case ScanItem::Kind::Read:
      break;
  }
  // Another scan may have written this file's rows since the walk began:
  // its cues and findings go whether this scan knew them or not.
  if (!byPath("delete_rows")) return false;
  const FileRecord& record = item.record;
  Params f;
  f.Bytes(item.path);
  f.Text(DisplayPath(item.path));
  if (item.hasStat) {
    f.Int(item.stat.size);
    f.Int(item.stat.mtimeNs);
    f.Int(static_cast<std::int64_t>(item.stat.device));
    f.Int(static_cast<std::int64_t>(item.stat.inode));
  } else {
    for (int i = 0; i < 4; ++i) f.Null();
  }
  f.Int(scanId_);
  f.Int(NowNs());
  f.Text(settingsText_);
  f.Int(static_cast<std::uint32_t>(record.hresult));
  if (record.error.empty()) {
    f.Null();
  } else {
    f.Text(DisplayPath(record.error));
  }
  f.Int(record.type);
  for (std::size_t i = 0; i < record.properties.size(); ++i) {
    const PropertyValue& value = record.properties[i];
    if (value.text) {
      f.Text(*value.text);
    } else if (IsTextMember(*RecordProperties()[i])) {
      f.Null();
    } else {
      f.Int(value.number);
    }
  }
  f.Int(record.bitrateBitsPerSecond);
  f.Real(record.durationSeconds);
  if (!run("insert_file", f)) return false;
  int cueNumber = 0;
  for (const auto& cue : record.cues) {
    Params c;
    c.Bytes(item.path);
    c.Int(++cueNumber);
    for (std::size_t i = 0; i < cue.size(); ++i) {
      if (cue[i].text) {
        c.Text(*cue[i].text);
      } else if (IsTextMember(*RecordCueFields()[i])) {
        c.Null();
      } else {
        c.Int(cue[i].number);
      }
    }
    if (!run("insert_cue", c)) return false;
  }
  std::vector<std::string_view> keys, values;
  for (const TagEntry& entry : record.tags) {
    for (const std::string& value : entry.values) {
      keys.push_back(entry.key);
      values.push_back(value);
    }
  }
  if (!keys.empty()) {
    Params t;
    t.Bytes(item.path);
    t.TextArray(keys);
    t.TextArray(values);
    if (!run("insert_tags", t)) return false;
  }
  int position = 0;
  for (const PictureRecord& picture : record.pictures) {
    Params p;
    p.Bytes(item.path);
    p.Int(++position);
    p.Int(picture.type);
    p.Text(picture.mime);
    p.Text(picture.description);
    for (std::uint32_t value : {picture.width, picture.height, picture.depth}) {
      if (value) {
        p.Int(value);
      } else {
        p.Null();
      }
    }
    p.Int(static_cast<std::int64_t>(picture.size));
    if (picture.sha256.empty()) {
      p.Null();
    } else {
      p.Text(picture.sha256);
    }
    if (!run("insert_picture", p)) return false;
  }
  int n = 0;
  for (const Finding& finding : record.findings) {
    if (!addDiagnostic("read", ++n, finding.code, finding.offset, finding.message)) return false;
  }
  if (item.changedDuringRead) {
    return addDiagnostic("scan", 0, "changed-during-scan", -1,
                         "the file changed while it was read; the next scan reads it again");
  }
  return true;
}

bool PostgresStore::Commit(const ScanCounts& counts, const char* outcome, std::int64_t finishedNs,
                           std::string& error) {
  for (int attempt = 1;; ++attempt) {
    Result keep;
    const PGresult* failed = nullptr;
    keep = Exec("BEGIN");
    inTransaction_ = Succeeded(keep.get());
    if (!inTransaction_) failed = keep.get();
    for (std::size_t i = 0; !failed && i < pending_.size(); ++i) WriteItem(pending_[i], failed, keep);
    if (!failed) {
      Params s;
      s.Int(scanId_);
      for (std::int64_t count : {counts.seen, counts.read, counts.unchanged, counts.failed, counts.removed,
                                 counts.vanished, counts.problems}) {
        s.Int(count);
      }
      s.Text(outcome);
      if (finishedNs < 0) {
        s.Null();
      } else {
        s.Int(finishedNs);
      }
      keep = Run("update_scan", s);
      if (!Succeeded(keep.get())) failed = keep.get();
    }
    if (!failed) {
      keep = Exec("COMMIT");
      if (!Succeeded(keep.get())) failed = keep.get();
    }
    if (!failed) break;
    const std::string state = SqlState(failed);
    error = Failure(failed);
    Exec("ROLLBACK");
    inTransaction_ = false;
    // 40001: a serialization failure, 40P01: a deadlock; both leave nothing
    // written, and the batch written again is the same batch.
    const bool conflict = state == "40001" || state == "40P01";
    if (!conflict || attempt >= kBatchAttempts) return false;
  }
  inTransaction_ = false;
  pending_.clear();
  ++commits_;
  if (afterCommit_) afterCommit_(commits_);
  return true;
}

bool PostgresStore::FinishScan(const ScanCounts& counts, bool complete, std::string& error) {
  return Commit(counts, complete ? "complete" : "interrupted", NowNs(), error);
}

}  // namespace

std::string RedactedConnectionString(const std::string& conninfo) {
  // postgresql://user:password@host/...: the part between the first ':' after
  // the scheme and the '@' is the password.
  const std::size_t scheme = conninfo.find("://");
  if (scheme == std::string::npos) return conninfo;
  const std::size_t at = conninfo.find('@', scheme + 3);
  const std::size_t colon = conninfo.find(':', scheme + 3);
  std::string shown = conninfo;
  if (at != std::string::npos && colon != std::string::npos && colon < at) {
    shown.replace(colon + 1, at - colon - 1, "***");
  }
  // password=... among the query's parameters.
  for (std::size_t at2 = shown.find("password="); at2 != std::string::npos; at2 = shown.find("password=", at2 + 1)) {
    const std::size_t start = at2 + 9;
    const std::size_t end = shown.find('&', start);
    shown.replace(start, (end == std::string::npos ? shown.size() : end) - start, "***");
  }
  return shown;
}

std::string PostgresText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence sequence = DecodeUtf8Sequence(text);
    if (sequence.length > 0 && sequence.codePoint != 0) {
      out.append(text.substr(0, sequence.length));
    } else {
      AppendUtf8(out, 0xFFFD);
    }
    text.remove_prefix(sequence.length > 0 ? sequence.length : 1);
  }
  return out;
}

std::string PostgresSchemaStatement(std::string_view sqlite) {
  std::string sql(sqlite);
  sql = ReplaceAll(std::move(sql), "INTEGER PRIMARY KEY", "BIGSERIAL PRIMARY KEY");
  sql = ReplaceAll(std::move(sql), " INTEGER", " BIGINT");
  sql = ReplaceAll(std::move(sql), " BLOB", " BYTEA");
  sql = ReplaceAll(std::move(sql), " REAL", " DOUBLE PRECISION");
  sql = ReplaceAll(std::move(sql), ") WITHOUT ROWID", ")");
  // A B-tree entry holds about 2.7 kB: a tag's key or value (lyrics) may be
  // longer, so they are found through hash indexes (equality only).
  sql = ReplaceAll(std::move(sql), " ON tags (", " ON tags USING hash (");
  return sql;
}

std::unique_ptr<CatalogStore> OpenPostgresCatalog(const std::string& conninfo, const CatalogStore::Options& options,
                                                  std::string& error) {
  std::string why;
  if (!LoadLibpq(why)) {
    error = fmt::format("{}: {}", RedactedConnectionString(conninfo), why);
    return nullptr;
  }
  Connection connection(Libpq().PQconnectdb(conninfo.c_str()));
  if (!connection || Libpq().PQstatus(connection.get()) != CONNECTION_OK) {
    error = fmt::format("{}: can't connect to the catalog: {}", RedactedConnectionString(conninfo),
                        Message(connection.get()));
    return nullptr;
  }
  auto store = std::make_unique<PostgresStore>(std::move(connection), conninfo, options);
  if (!store->Prepare(error)) return nullptr;
  return store;
}

}  // namespace audioinfo::cli
