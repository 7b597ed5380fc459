#include "core/probes.h"

#include <algorithm>
#include <vector>

#include "core/format_registry.h"
#include "platform/file.h"

namespace audioinfo {

int RunProbe(AudioState& state, std::int16_t type, const ByteSource& source) {
  const FormatRow* row = FormatRowOfType(type);
  return row && row->probe ? row->probe(state, source) : 0;
}

int RunProbe(AudioState& state, std::int16_t type, const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  return file ? RunProbe(state, type, *file) : 0;
}

bool AnswerFormatCheck(AudioState& state, const FormatRow& row, const FormatCheck& check, const ByteSource& source) {
  if (check.answer) return check.answer(state, source);
  const int answer = row.probe ? row.probe(state, source) : 0;
  return check.probeAnswer != 0 ? answer == check.probeAnswer : answer > 0;
}

int SearchAudioFormats(AudioState& state, const ByteSource& source) {
  const std::int16_t first = state.Type;
  if (first != FileTypeNone) {
    int result = RunProbe(state, first, source);
    if (result > 0) return result;
  }
  std::vector<const FormatRow*> order(FormatRows().begin(), FormatRows().end());
  std::stable_sort(order.begin(), order.end(),
                   [](const FormatRow* a, const FormatRow* b) { return a->probeRank < b->probeRank; });
  // A probe that answers anything but 0, yes or a firm no, ends the search.
  for (const FormatRow* row : order) {
    if (row->type == first || !row->probe) continue;
    int result = row->probe(state, source);
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace audioinfo
