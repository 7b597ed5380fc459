// The scan's database: SQLite in write-ahead-log mode, one writer that
// batches rows into transactions, the schema versioned by PRAGMA
// user_version. See the README for the tables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/catalog_store.h"
#include "library/scan_pool.h"

struct sqlite3;

namespace audioinfo::cli {

// The schema this program writes; older databases are migrated, newer ones refused.
inline constexpr int kScanSchemaVersion = 3;

// The SQL that makes the schema's tables, in order.
std::vector<std::string> ScanSchemaStatements();
// The schema's steps: the statements of step i make version i + 1 from
// version i (in SQLite's dialect; the PostgreSQL catalog translates them).
std::vector<std::vector<std::string>> ScanSchemaMigrations();

class ScanStore final : public CatalogStore {
 public:
  using Options = CatalogStore::Options;

  // Opens or creates the database; none with a sentence in error.
  static std::unique_ptr<ScanStore> Open(const std::string& path, const Options& options, std::string& error);
  ~ScanStore() override;
  ScanStore(const ScanStore&) = delete;
  ScanStore& operator=(const ScanStore&) = delete;

  // Starts a scan of roots (absolute, from OrderRoots): its scans row is
  // committed at once; the scan's own findings under the roots are cleared.
  bool BeginScan(const std::vector<std::string>& roots, const ReadSettings& settings, std::string& error) override;
  std::int64_t scanId() const { return scanId_; }

  // What the database knew of the roots' files: visited in the walk's order
  // through a connection of its own.
  std::unique_ptr<KnownFiles> Known(std::string& error) override;

  // Puts an item's outcome into the current transaction; commits when the
  // batch is full. counts go into the scans row with each commit.
  bool Write(const ScanItem& item, const ScanCounts& counts, std::string& error) override;
  bool Commit(const ScanCounts& counts, std::string& error);
  // Commits the rest and closes the scan's row: complete or interrupted.
  bool FinishScan(const ScanCounts& counts, bool complete, std::string& error) override;

 private:
  struct Statements;
  ScanStore() = default;
  // Opens the batch's transaction unless one is open.
  bool BeginTransaction(std::string& error);

  // The steps of Open, in their order.
  bool Connect(int waitMs, std::string& error);
  bool TakeWriterLock(int waitMs, std::string& error);
  bool CheckSchemaVersion(bool existed, std::int64_t& version, std::string& error);
  bool UseWriteAheadLog(std::string& error);
  bool Migrate(std::int64_t version, std::string& error);
  bool PrepareStatements(std::string& error);
  bool PlanTagIndexes(std::string& error);
  bool MakeTagIndexes(std::string& error);

  // The rows of Write; each false when SQLite refused a statement.
  bool RemoveRows(const std::string& path, bool withFile);
  bool AddDiagnostic(const std::string& path, const char* source, int n, const std::string& code,
                     std::int64_t offset, const std::string& message);
  bool WriteRead(const ScanItem& item);
  bool WriteFileRow(const ScanItem& item);
  bool WriteCueRows(const ScanItem& item);
  bool WriteTagRows(const ScanItem& item);
  // Commits the batch when it holds its rows or its time.
  bool CommitWhenBatchIsFull(const ScanCounts& counts, std::string& error);

  std::string path_;
  Options options_;
  sqlite3* db_ = nullptr;
  int lockFd_ = -1;
  std::unique_ptr<Statements> statements_;
  std::vector<std::string> roots_;
  std::string settingsText_;
  std::int64_t scanId_ = 0;
  bool inTransaction_ = false;
  std::size_t pending_ = 0;
  std::int64_t transactionStartNs_ = 0;
  int commits_ = 0;
  // The tags indexes are made once the scan's rows are in (the catalog had
  // no tag rows when it was opened).
  bool tagIndexesLater_ = false;
};

}  // namespace audioinfo::cli
