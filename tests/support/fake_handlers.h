// Test doubles for the pieces a format plugs into the object.
#pragma once

#include <memory>

#include "audioinfo/wma_tag_editor.h"
#include "formats/wma/wma_editor_factory.h"
#include "core/dispatch.h"
#include "core/format_registry.h"
#include "model/read_snapshot.h"

namespace audioinfo {

// The functions of a format's row that a test scripts; null ones do nothing.
struct FormatHandlers {
  void (*read)(AudioState& state, const ByteSource& source) = nullptr;
  WriteOutcome (*write)(AudioState& state, const Path& path) = nullptr;
  int (*probe)(AudioState& state, const ByteSource& source) = nullptr;
};

}  // namespace audioinfo

namespace audioinfo::test {

// Puts scripted functions in a type's row for the scope's lifetime; the row
// keeps the format's name, extensions and place in the probe order.
class ScopedHandlers {
 public:
  ScopedHandlers(std::int16_t type, const FormatHandlers& handlers) : row_(RowWith(type, handlers)), scope_(row_) {}
  ScopedHandlers(const ScopedHandlers&) = delete;
  ScopedHandlers& operator=(const ScopedHandlers&) = delete;

 private:
  static FormatRow RowWith(std::int16_t type, const FormatHandlers& handlers) {
    const FormatRow* own = FormatRowOfType(type);
    FormatRow row = own ? *own : FormatRow{};
    row.type = type;
    row.read = handlers.read;
    row.write = handlers.write;
    row.probe = handlers.probe;
    return row;
  }

  FormatRow row_;
  ScopedFormatRowForTesting scope_;
};

// What a recording writer was told: how many saves called it, and the
// edits of the last one.
struct RecordedSaves {
  static inline int writes = 0;
  static inline SaveEdits edits;
};

// A writer that records each save in RecordedSaves and writes nothing.
inline WriteOutcome RecordingWriter(AudioState& state, const Path&) {
  ++RecordedSaves::writes;
  RecordedSaves::edits = SaveEditsOf(state);
  return WriteOutcome::Success();
}

// Makes WMA tag editors that do nothing, or fails to make any; counts them.
class ScopedWmaEditorFactory {
 public:
  explicit ScopedWmaEditorFactory(bool succeeds);
  ~ScopedWmaEditorFactory();
  ScopedWmaEditorFactory(const ScopedWmaEditorFactory&) = delete;
  ScopedWmaEditorFactory& operator=(const ScopedWmaEditorFactory&) = delete;

  int created() const { return *created_; }
  int live() const { return *live_; }

 private:
  std::shared_ptr<int> created_ = std::make_shared<int>(0);
  std::shared_ptr<int> live_ = std::make_shared<int>(0);
};

// An editor whose operations all do nothing and answer 0 or empty.
std::unique_ptr<WmaTagEditor> MakeIdleWmaTagEditor(std::shared_ptr<int> live);

}  // namespace audioinfo::test
