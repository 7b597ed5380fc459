#include "audioinfo/wma_tag_editor.h"
#include "core/format_handlers.h"

namespace audioinfo {

// No ASF editor yet: creation fails, so no editor is held.
std::unique_ptr<WmaTagEditor> CreateDefaultWmaTagEditor(WmaTagEditorClass) { return nullptr; }

bool CheckWmaFile(AudioState&, const Path&) { return false; }

const FormatHandlers& WmaFormatHandlers() {
  static const FormatHandlers handlers{};
  return handlers;
}

}  // namespace audioinfo
