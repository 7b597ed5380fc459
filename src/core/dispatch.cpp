#include "core/dispatch.h"

#include "audioinfo/error_info.h"
#include "core/format_registry.h"
#include "platform/file.h"
#include "platform/text.h"

namespace audioinfo {

AudioFileType FileTypeOfName(const AutomationString& fileName) {
  return static_cast<AudioFileType>(FormatTypeOfName(fileName));
}

void DetectFileType(AudioState& state, const AutomationString& fileName) { state.Type = FileTypeOfName(fileName); }

std::int64_t MeasureFileSize(const Path& path) { return MeasureFileLength(path); }

HRESULT GetAudioInformation(AudioState& state, const AutomationString& fileName) {
  state.ResetState();
  DetectFileType(state, fileName);
  // One open serves the size and the reader.
  auto file = File::Open(ToPath(fileName), File::Access::Read);
  std::int64_t size = file ? file->Size() : -1;
  if (size < 0) {
    state.diagnostics.Note("open-failed", -1, "the file can't be opened for reading");
    return ReportError(ErrFileAccess);
  }
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
  const FormatRow* row = FormatRowOfType(state.Type);
  if (!row) {
    state.diagnostics.Note("unknown-type", -1, "the name's extension is not one of a known format");
    return S_OK;
  }
  if (row->read) row->read(state, *file);
  return S_OK;
}

WriteOutcome WriteAudioInformation(AudioState& state, const AutomationString& fileName) {
  DetectFileType(state, fileName);
  const FormatRow* row = FormatRowOfType(state.Type);
  if (!row) return WriteOutcome::Success();
  Path path = ToPath(fileName);
  ClearReadOnlyMark(path);
  if (!row->write) return WriteOutcome::Success();
  WriteOutcome outcome = row->write(state, path);
  if (!outcome.ok()) state.diagnostics.Note("write-refused", -1, [&] { return "writer refused: " + outcome.reason; });
  return outcome;
}

HRESULT SetAudioInformation(AudioState& state, const AutomationString& fileName) {
  WriteAudioInformation(state, fileName);
  return S_OK;
}

}  // namespace audioinfo
