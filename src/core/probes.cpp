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

namespace {

// The rows in the order the probes run: smaller rank first.
std::vector<const FormatRow*> RowsInProbeOrder() {
  std::vector<const FormatRow*> order(FormatRows().begin(), FormatRows().end());
  std::stable_sort(order.begin(), order.end(),
                   [](const FormatRow* a, const FormatRow* b) { return a->probeRank < b->probeRank; });
  return order;
}

// The first answer other than 0 of the rows' probes, the skipped type aside,
// and its row.
int FirstProbeAnswer(AudioState& state, const ByteSource& source, std::int16_t skip, const FormatRow** answered) {
  // A probe that answers anything but 0, yes or a firm no, ends the search.
  for (const FormatRow* row : RowsInProbeOrder()) {
    if (row->type == skip || !row->probe) continue;
    int result = row->probe(state, source);
    if (result == 0) continue;
    *answered = row;
    return result;
  }
  return 0;
}

}  // namespace

const FormatRow* FormatRowOfContent(AudioState& state, const ByteSource& source, const FormatRow* skip) {
  const FormatRow* row = nullptr;
  return FirstProbeAnswer(state, source, skip ? skip->type : std::int16_t{FileTypeNone}, &row) > 0 ? row : nullptr;
}

int SearchAudioFormats(AudioState& state, const ByteSource& source) {
  const std::int16_t first = state.Type;
  if (first != FileTypeNone) {
    int result = RunProbe(state, first, source);
    if (result > 0) return result;
  }
  const FormatRow* row = nullptr;
  return FirstProbeAnswer(state, source, first, &row);
}

}  // namespace audioinfo
