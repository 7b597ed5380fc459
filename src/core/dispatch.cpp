#include "core/dispatch.h"

#include <cerrno>
#include <optional>

#include "audioinfo/error_info.h"
#include "core/format_registry.h"
#include "model/read_snapshot.h"
#include "platform/file.h"
#include "platform/save_sync.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

thread_local std::int64_t readFaultAfter = -1;

}  // namespace

AudioFileType FileTypeOfName(const AutomationString& fileName) {
  return static_cast<AudioFileType>(FormatTypeOfName(fileName));
}

void DetectFileType(AudioState& state, const AutomationString& fileName) { state.Type = FileTypeOfName(fileName); }

std::int64_t MeasureFileSize(const Path& path) { return MeasureFileLength(path); }

HRESULT GetAudioInformation(AudioState& state, const AutomationString& fileName) {
  state.ResetState();
  // No text crosses from one file into the next.
  state.infoGenreS = std::u16string();
  BeginReadSnapshot(state);  // no save is made from it until the read is done
  DetectFileType(state, fileName);
  const std::int16_t type = state.Type;
  // One open serves the size and the reader.
  errno = 0;
  auto file = File::Open(ToPath(fileName), File::Access::Read);
  std::int64_t size = file ? file->Size() : -1;
  if (size < 0) {
    const int error = errno != 0 ? errno : ENOENT;
    state.diagnostics.Note("open-failed", -1, "the file can't be opened for reading");
    FailReadSnapshot(state, "the last read of the object failed");
    return ReportError(ErrFileAccess, error);
  }
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
  const FormatRow* row = FormatRowOfType(state.Type);
  if (!row) {
    state.diagnostics.Note("unknown-type", -1, "the name's extension is not one of a known format");
    RefuseSavesAfterRead(state, ReadVerdict::NotAudio, "the last read was of a file of no known format");
    return S_OK;
  }
  if (row->read) {
    std::optional<FailingByteSource> failing;
    if (readFaultAfter >= 0) failing.emplace(*file, readFaultAfter);
    const ByteSource& source = failing ? static_cast<const ByteSource&>(*failing) : *file;
    row->read(state, source);
    // A read the system failed is not a file's content: what the reader got
    // that far is no file's state.
    if (int error = source.ioError() != 0 ? source.ioError() : file->ioError(); error != 0) {
      state.ResetState();
      state.Type = type;
      state.diagnostics.Note("read-failed", -1, "a read of the file failed; nothing of it is kept");
      FailReadSnapshot(state, "the last read of the object failed");
      return ReportError(ErrFileAccess, error);
    }
  }
  EndReadSnapshot(state, row->name, file->Stamp());
  return S_OK;
}

WriteOutcome WriteAudioInformation(AudioState& state, const AutomationString& fileName) {
  DetectFileType(state, fileName);
  auto refuse = [&](WriteOutcome refusal) {
    state.diagnostics.Note("write-refused", -1, [&] { return refusal.reason; });
    return refusal;
  };
  const FormatRow* row = FormatRowOfType(state.Type);
  if (!row) {
    return refuse(WriteOutcome::Refused("the name's extension is not one of a format that can be written",
                                        ErrFormatNotSupported));
  }
  // The writer is not called: what the state holds is no file's.
  if (std::optional<std::string> refusal = SaveRefusalOf(state)) {
    return refuse(WriteOutcome::Refused(std::move(*refusal), ErrInvalidOperation));
  }
  Path path = ToPath(fileName);
  const SaveEdits edits = row->write ? EditsForSave(state, StampOfFile(path)) : SaveEdits::Everything();
  if (edits.sameFile && !edits.Any()) {
    state.diagnostics.Note("save-unchanged", -1, "nothing changed since the read: the file is not written");
    return WriteOutcome::Success();
  }
  ClearReadOnlyMark(path);
  if (!row->write) return refuse(WriteOutcome::Refused(std::string(row->name) + " files are read only", ErrInvalidOperation));
  ScopedSaveSync sync(state.SyncOnSave);
  WriteOutcome outcome;
  {
    ScopedSaveEdits scoped(state, edits);
    outcome = row->write(state, path);
  }
  if (!outcome.ok()) {
    state.diagnostics.Note("write-refused", -1, [&] { return "writer refused: " + outcome.reason; });
  } else if (edits.sameFile) {
    RenewReadSnapshot(state, StampOfFile(path));  // the file now holds the state
  }
  return outcome;
}

HRESULT SetAudioInformation(AudioState& state, const AutomationString& fileName) {
  WriteAudioInformation(state, fileName);
  return S_OK;
}

HRESULT SaveAudioInformation(AudioState& state, const AutomationString& fileName) {
  WriteOutcome outcome = WriteAudioInformation(state, fileName);
  if (outcome.ok()) return S_OK;
  return ReportError(outcome.error, Utf8ToUtf16(outcome.reason), outcome.systemError);
}

ScopedReadFaultForTesting::ScopedReadFaultForTesting(std::int64_t readsBeforeFailure) {
  readFaultAfter = readsBeforeFailure;
}

ScopedReadFaultForTesting::~ScopedReadFaultForTesting() { readFaultAfter = -1; }

}  // namespace audioinfo
