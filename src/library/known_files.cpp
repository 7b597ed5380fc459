#include "library/known_files.h"

#include "library/scan_walker.h"

namespace audioinfo::cli {

RangeKnownFiles::RangeKnownFiles(const std::vector<std::string>& roots, std::string settings, std::int64_t scanId,
                                 Fetch fetch)
    : settings_(std::move(settings)), scanId_(scanId), fetch_(std::move(fetch)) {
  for (const std::string& root : roots) {
    if (IsFolder(root)) {
      ranges_.push_back({FolderRangeStart(root), FolderRangeEnd(root)});
    } else {
      ranges_.push_back({root, root + '\0'});
    }
  }
  if (!ranges_.empty()) lowerBound_ = ranges_[0].first;
}

bool RangeKnownFiles::Advance(const std::string& path, const FileStat* stat, bool& known,
                              std::vector<std::string>& removed) {
  known = false;
  while (const KnownRow* row = Peek()) {
    if (row->path < path) {
      if (!IsKept(row->path)) removed.push_back(row->path);
      ++next_;
      continue;
    }
    if (row->path == path) {
      known = true;
      bool unchanged = stat && row->hasStat && row->stat.SameFile(*stat) && row->settings == settings_;
      ++next_;
      return unchanged;
    }
    break;
  }
  return false;
}

void RangeKnownFiles::Finish(std::vector<std::string>& removed) {
  while (const KnownRow* row = Peek()) {
    if (!IsKept(row->path)) removed.push_back(row->path);
    ++next_;
  }
}

bool RangeKnownFiles::IsKept(const std::string& path) const {
  for (const std::string& kept : kept_) {
    if (path == kept || path.compare(0, FolderRangeStart(kept).size(), FolderRangeStart(kept)) == 0) return true;
  }
  return false;
}

const KnownRow* RangeKnownFiles::Peek() {
  for (;;) {
    if (next_ < batch_.size()) return &batch_[next_];
    if (failed_ || range_ >= ranges_.size()) return nullptr;
    if (rangeDone_) {
      if (++range_ >= ranges_.size()) return nullptr;
      lowerBound_ = ranges_[range_].first;
      rangeDone_ = false;
    }
    std::vector<KnownRow> fetched;
    batch_.clear();
    next_ = 0;
    if (!fetch_(lowerBound_, ranges_[range_].second, fetched)) {
      failed_ = true;
      return nullptr;
    }
    if (!fetched.empty()) lowerBound_ = fetched.back().path + '\0';
    if (fetched.size() < kKnownRowsPerFetch) rangeDone_ = true;
    for (KnownRow& row : fetched) {
      if (row.scanId != scanId_) batch_.push_back(std::move(row));
    }
  }
}

}  // namespace audioinfo::cli
