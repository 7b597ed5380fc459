// Test doubles for the pieces a format plugs into the object.
#pragma once

#include <memory>

#include "audioinfo/wma_tag_editor.h"
#include "core/dispatch.h"

namespace audioinfo::test {

// Puts handlers in a type's row for the scope's lifetime.
class ScopedHandlers {
 public:
  ScopedHandlers(std::int16_t type, const FormatHandlers& handlers) : type_(type), handlers_(handlers) {
    SetFormatHandlersForTesting(type_, &handlers_);
  }
  ~ScopedHandlers() { SetFormatHandlersForTesting(type_, nullptr); }
  ScopedHandlers(const ScopedHandlers&) = delete;
  ScopedHandlers& operator=(const ScopedHandlers&) = delete;

 private:
  std::int16_t type_;
  FormatHandlers handlers_;
};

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
