// The catalog's rows under a scan's roots, compared in path order with what
// the walk finds: the part of an incremental scan that every catalog shares.
// A catalog supplies only the query for the next rows of a range.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/scan_pool.h"

namespace audioinfo::cli {

// A row of the files table as the scan compares it with what it walks.
struct KnownRow {
  std::string path;
  bool hasStat = false;
  FileStat stat;
  std::string settings;
  std::int64_t scanId = 0;
};

// How many rows a fetch brings at most.
inline constexpr std::size_t kKnownRowsPerFetch = 512;

class RangeKnownFiles final : public KnownFiles {
 public:
  // The rows with lower <= path_bytes < upper, in byte order, at most
  // kKnownRowsPerFetch of them; false when the catalog could not be read.
  using Fetch = std::function<bool(const std::string& lower, const std::string& upper, std::vector<KnownRow>& rows)>;

  RangeKnownFiles(const std::vector<std::string>& roots, std::string settings, std::int64_t scanId, Fetch fetch);

  bool Advance(const std::string& path, const FileStat* stat, bool& known, std::vector<std::string>& removed) override;
  void Keep(const std::string& path) override { kept_.push_back(path); }
  void Finish(std::vector<std::string>& removed) override;
  // A fetch failed: the rows after it were not compared (nothing is removed for them).
  bool failed() const { return failed_; }

 private:
  bool IsKept(const std::string& path) const;
  // The next known row, fetched a batch at a time; rows this scan wrote
  // already (all before the walk's place) are passed over.
  const KnownRow* Peek();

  std::string settings_;
  std::int64_t scanId_;
  Fetch fetch_;
  std::vector<std::pair<std::string, std::string>> ranges_;
  std::size_t range_ = 0;
  bool rangeDone_ = false;
  bool failed_ = false;
  std::string lowerBound_;
  std::vector<KnownRow> batch_;
  std::size_t next_ = 0;
  std::vector<std::string> kept_;
};

}  // namespace audioinfo::cli
