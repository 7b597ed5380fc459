// Whether a save waits for the disk. By default every save syncs what it
// must (undo journal, file, folder) before it reports success, so that once
// it has, the new file survives a power loss. Bulk retagging may skip the
// syncs: saves then still survive a killed process (the kernel keeps what
// was written), not a power loss. The setting is per thread; the object
// sets it for the span of each save.
#pragma once

namespace audioinfo {

bool SavesSync();

class ScopedSaveSync {
 public:
  explicit ScopedSaveSync(bool sync);
  ~ScopedSaveSync();
  ScopedSaveSync(const ScopedSaveSync&) = delete;
  ScopedSaveSync& operator=(const ScopedSaveSync&) = delete;

 private:
  bool previous_;
};

}  // namespace audioinfo
