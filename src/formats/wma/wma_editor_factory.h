// Test seam of the WMA tag editor factory: tests hand the object editors of
// their own making.
#pragma once

#include <functional>
#include <memory>

#include "audioinfo/wma_tag_editor.h"

namespace audioinfo {

// Replaces the factory of CreateWmaTagEditor until reset with an empty function.
using WmaTagEditorFactory = std::function<std::unique_ptr<WmaTagEditor>(WmaTagEditorClass)>;
void SetWmaTagEditorFactoryForTesting(WmaTagEditorFactory factory);

}  // namespace audioinfo
