#include <utility>

#include "formats/wma/wma_editor_factory.h"

namespace audioinfo {

// The format's own editor, defined with the WMA format.
std::unique_ptr<WmaTagEditor> CreateDefaultWmaTagEditor(WmaTagEditorClass editorClass);

namespace {
WmaTagEditorFactory& FactoryOverride() {
  static WmaTagEditorFactory factory;
  return factory;
}
}  // namespace

std::unique_ptr<WmaTagEditor> CreateWmaTagEditor(WmaTagEditorClass editorClass) {
  try {
    if (FactoryOverride()) return FactoryOverride()(editorClass);
    return CreateDefaultWmaTagEditor(editorClass);
  } catch (...) {
    return nullptr;  // creation failed: no editor is held
  }
}

void SetWmaTagEditorFactoryForTesting(WmaTagEditorFactory factory) { FactoryOverride() = std::move(factory); }

}  // namespace audioinfo
