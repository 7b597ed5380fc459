// Where a scan keeps its results: a catalog of files, cues and findings that
// each scan brings up to date. SQLite (a file, one scan at a time) is the
// embedded default; PostgreSQL holds one catalog that many scans, on many
// machines, write at once. Both keep the same tables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/scan_pool.h"

namespace audioinfo::cli {

class CatalogStore {
 public:
  struct Options {
    double lockTimeoutSeconds = 10;  // waiting for another scan or writer
    std::size_t batchRows = 1000;    // rows per transaction, at most
    double batchSeconds = 1;         // and seconds per transaction, at most
  };

  virtual ~CatalogStore() = default;

  // Starts a scan of roots (absolute, from OrderRoots): its scans row is
  // committed at once; the scan's own findings under the roots are cleared.
  virtual bool BeginScan(const std::vector<std::string>& roots, const ReadSettings& settings, std::string& error) = 0;
  // What the catalog knew of the roots' files, visited in the walk's order.
  virtual std::unique_ptr<KnownFiles> Known(std::string& error) = 0;
  // Puts an item's outcome into the current transaction; commits when the
  // batch is full. counts go into the scans row with each commit.
  virtual bool Write(const ScanItem& item, const ScanCounts& counts, std::string& error) = 0;
  // Commits the rest and closes the scan's row: complete or interrupted.
  virtual bool FinishScan(const ScanCounts& counts, bool complete, std::string& error) = 0;

  // Test seam: runs after each commit with the number of commits so far.
  void SetAfterCommitForTesting(std::function<void(int)> hook) { afterCommit_ = std::move(hook); }

 protected:
  std::function<void(int)> afterCommit_;
};

// A PostgreSQL connection string ("postgresql://..." or "postgres://...")
// rather than the name of an SQLite file.
bool IsPostgresCatalogName(const std::string& name);

// Opens the catalog a --db value names; none with a sentence in error.
std::unique_ptr<CatalogStore> OpenCatalog(const std::string& name, const CatalogStore::Options& options,
                                          std::string& error);

}  // namespace audioinfo::cli
