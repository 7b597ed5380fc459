#include "core/dispatch.h"

#include <cerrno>
#include <optional>
#include <string>

#include "audioinfo/error_info.h"
#include "core/format_registry.h"
#include "core/probes.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"
#include "platform/file.h"
#include "platform/save_sync.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

// The number of reads that still succeed, with -1 for no injected failure. Being per thread, it
// affects only reads made on the test's own thread.
thread_local std::int64_t readFaultAfter = -1;

// What a read holds of a file's ends: the floor of any reader is one read of
// its first 64 KiB; the end holds ID3v1, APE and Lyrics tags and the last
// pages of a stream.
constexpr std::size_t kHeldHead = std::size_t{64} << 10;
constexpr std::size_t kHeldTail = std::size_t{16} << 10;

constexpr const char* kRollBackFailed = "an interrupted save could not be rolled back";

// Why a read's open failed, in the host's words.
HRESULT ReportOpenFailure(int error) {
  switch (LastOpenFailure()) {
    case OpenFailure::kSaveUnderWay: return ReportError(ErrBusy, u"the file is being saved", 0);
    case OpenFailure::kRollBack:
      return ReportError(ErrFileAccess, Utf8ToUtf16(WriteOutcome::SystemError(error, kRollBackFailed).reason), error);
    default: return ReportError(ErrFileAccess, error);
  }
}

}  // namespace

AudioFileType FileTypeOfName(const AutomationString& fileName) {
  return static_cast<AudioFileType>(FormatTypeOfName(fileName));
}

void DetectFileType(AudioState& state, const AutomationString& fileName) { state.Type = FileTypeOfName(fileName); }

std::int64_t MeasureFileSize(const Path& path) { return MeasureFileLength(path); }

namespace {

// A reader accepted the content when it found the audio's rate.
bool ReadAccepted(const AudioState& state) { return state.Frequency > 0; }

// The state fresh for a reader of the type: nothing of an earlier reader stays.
void StartRead(AudioState& state, std::int16_t type, std::int64_t size) {
  state.ResetState();
  BeginReadSnapshot(state);  // what an earlier reader said of the file does not stand
  state.Type = type;
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
}

// What the finding of a read by content says the extension named.
std::string NamedByExtension(const FormatRow* named, const AutomationString& fileName) {
  if (named) return std::string(named->name);
  std::string extension = Utf16ToUtf8(std::u16string(NameExtension(fileName)));
  return extension.empty() ? std::string("nothing") : "\"" + extension + "\"";
}

void NoteContentType(AudioState& state, const FormatRow* named, const FormatRow* content,
                     const AutomationString& fileName) {
  state.diagnostics.Note("content-type", -1, [&] {
    return "the extension says " + NamedByExtension(named, fileName) + ", the content is " + std::string(content->name);
  });
}

// The extension's row tells from the first bytes that another row's codec
// is inside (Opus in .ogg): that row reads at once. False when it does not
// tell, or when that reader refuses: the extension's reader then reads as
// if it had not been asked.
bool ReadByContentRow(AudioState& state, const FormatRow& named, const AutomationString& fileName,
                      const ByteSource& source, std::int64_t size) {
  const FormatRow* content = named.contentRow ? named.contentRow(source) : nullptr;
  if (!content || content == &named || !content->read || source.ioError() != 0) return false;
  Diagnostics kept = state.diagnostics;
  StartRead(state, content->type, size);
  content->read(state, source);
  if (source.ioError() != 0) return true;
  if (ReadAccepted(state)) {
    NoteContentType(state, &named, content, fileName);
    return true;
  }
  StartRead(state, named.type, size);
  state.diagnostics = std::move(kept);
  return false;
}

// The extension's reader refused the content, or the extension names no
// format: the probes decide by content. Their format's reading stands when
// its reader accepts; otherwise the extension's reading is made again, as if
// the probes had not been asked. The system's error of a failed read, or 0.
int ReadByContent(AudioState& state, const FormatRow* named, const AutomationString& fileName, const ByteSource& source,
                  std::int64_t size) {
  const FormatRow* content = FormatRowOfContent(state, source, named);
  if (!content || !content->read || source.ioError() != 0) return source.ioError();
  Diagnostics kept = state.diagnostics;
  StartRead(state, content->type, size);
  content->read(state, source);
  if (source.ioError() != 0) return source.ioError();
  if (ReadAccepted(state)) {
    NoteContentType(state, named, content, fileName);
    return 0;
  }
  StartRead(state, named ? named->type : std::int16_t{FileTypeNone}, size);
  if (named && named->read) named->read(state, source);
  state.diagnostics = std::move(kept);  // the findings of the extension's first reading
  return source.ioError();
}

// The type a save to the name uses: the extension's, unless the last read
// took the content for another format (a WAV named .mp3) and the file there
// is still that format's and not the extension's.
std::int16_t SaveTypeOf(AudioState& state, const AutomationString& fileName) {
  const std::int16_t named = FileTypeOfName(fileName);
  // The format the last read (or save) took the content for: after a save
  // Type is the name's, and a second save must still find the content's.
  const ReadSnapshot* snapshot = state.readSnapshot.get();
  const std::int16_t read =
      snapshot && snapshot->contentType != FileTypeNone ? snapshot->contentType : state.Type;
  if (read == named || read == FileTypeNone || !FormatRowOfType(read)) return named;
  auto file = File::Open(ToPath(fileName), File::Access::Read);
  if (!file) return named;
  if (named != FileTypeNone && RunProbe(state, named, *file) > 0) return named;
  return RunProbe(state, read, *file) > 0 ? read : named;
}

SaveLimits LimitsOfRow(const FormatRow& row, const AudioState& state) {
  SaveLimits limits;
  limits.formatName = std::string(row.name);
  if (row.fieldsNotHeld) limits.fieldsNotHeld = row.fieldsNotHeld(state);
  limits.cuesNotHeld = !row.holdsCues;
  return limits;
}

// Cue points the save is to write that the format drops are said (the
// writers say which fields they could not hold, and why).
void NoteWhatIsNotHeld(AudioState& state, const FormatRow& row, const SaveEdits& edits) {
  if (!row.holdsCues && edits.cues && state.cues.cueCount() > 0) {
    state.diagnostics.Note("cues-not-held", -1, [&] {
      return std::to_string(state.cues.cueCount()) + " cue point(s) not written: " + std::string(row.name) +
             " files hold no cue points";
    });
  }
}

}  // namespace

SaveLimits SaveLimitsOf(const AudioState& state, const AutomationString& fileName) {
  // The type the last read found, else the name's.
  const FormatRow* row = FormatRowOfType(state.Type);
  if (!row) row = FormatRowOfType(FileTypeOfName(fileName));
  return row ? LimitsOfRow(*row, state) : SaveLimits{};
}

HRESULT GetAudioInformation(AudioState& state, const AutomationString& fileName) {
  state.ResetState();
  // No text crosses from one file into the next.
  state.infoGenreS = std::u16string();
  BeginReadSnapshot(state);  // no save is made from it until the read is done
  DetectFileType(state, fileName);
  const std::int16_t type = state.Type;
  // One open serves the size and the reader; it holds the read lock, so no
  // save in place runs while the file is read.
  errno = 0;
  const Path path = ToPath(fileName);
  auto file = File::OpenForReading(path);
  std::int64_t size = file ? file->Size() : -1;
  if (size < 0) {
    const int error = errno != 0 ? errno : ENOENT;
    state.diagnostics.Note("open-failed", -1, "the file can't be opened for reading");
    FailReadSnapshot(state, "the last read of the object failed");
    return ReportOpenFailure(error);
  }
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
  ScopedReadErrorWatch reads;  // also the reads of readers that open the file again
  // Every reader looks at the file's first bytes with several small reads,
  // many at its last ones: one read of each end serves them (the whole file
  // when it is small), and a reader that never looks at the end reads once.
  const EndsHeldByteSource held(*file, kHeldHead, kHeldTail, EndsHeldByteSource::TailHold::kWhenReached);
  std::optional<FailingByteSource> failing;
  if (readFaultAfter >= 0) failing.emplace(held, readFaultAfter);
  const ByteSource& source = failing ? static_cast<const ByteSource&>(*failing) : held;
  const FormatRow* row = FormatRowOfType(state.Type);
  if (!row) state.diagnostics.Note("unknown-type", -1, "the name's extension is not one of a known format");
  if (row && row->read && !ReadByContentRow(state, *row, fileName, source, size)) row->read(state, source);
  int error = source.ioError();
  if (error == 0 && (!row || (row->read && !ReadAccepted(state)))) error = ReadByContent(state, row, fileName, source, size);
  if (error == 0) error = held.ioError();
  if (error == 0) error = file->ioError();
  if (error == 0) error = ReadErrorSinceWatchBegan();
  // A read the system failed is not a file's content: what the reader got
  // that far is no file's state.
  if (error != 0) {
    state.ResetState();
    state.Type = type;
    state.diagnostics.Note("read-failed", -1, "a read of the file failed; nothing of it is kept");
    FailReadSnapshot(state, "the last read of the object failed");
    return ReportError(ErrFileAccess, error);
  }
  const FormatRow* read = FormatRowOfType(state.Type);
  if (!read) read = row;
  if (!read) RefuseSavesAfterRead(state, ReadVerdict::NotAudio, "the last read was of a file of no known format");
  EndTagRead(state, path);
  EndReadSnapshot(state, read ? read->name : std::string_view("known"),
                  file->StampAtLock() ? file->StampAtLock() : file->Stamp());
  return S_OK;
}

WriteOutcome WriteAudioInformation(AudioState& state, const AutomationString& fileName) {
  // The writer is the one of the target's content (a WAV named .mp3 gets no
  // MPEG tags), while Type afterwards is the type of the name, as hosts that
  // set it with a save have always had it.
  struct TypeOfTheName {
    AudioState& state;
    std::int16_t named;
    ~TypeOfTheName() { state.Type = named; }
  } typeOfTheName{state, FileTypeOfName(fileName)};
  state.Type = SaveTypeOf(state, fileName);
  auto refuse = [&](WriteOutcome refusal) {
    state.diagnostics.Note("write-refused", -1, [&] { return refusal.reason; });
    return refusal;
  };
  const FormatRow* row = FormatRowOfType(state.Type);
  if (!row) {
    return refuse(WriteOutcome::Refused("the name's extension is not one of a format that can be written",
                                        ErrFormatNotSupported));
  }
  Path path = ToPath(fileName);
  // The writer is not called: what the state holds is no file's. The
  // target's read-only mark is cleared all the same, as a save always has.
  if (std::optional<std::string> refusal = SaveRefusalOf(state)) {
    ClearReadOnlyMark(path);
    return refuse(WriteOutcome::Refused(std::move(*refusal), ErrInvalidOperation));
  }
  FoldInfoIntoTags(state);  // a changed info property is its unified name's first value
  const SaveEdits edits = row->write ? EditsForSave(state, StampOfFile(path)) : SaveEdits::Everything();
  if (edits.sameFile && !edits.Any()) {
    state.diagnostics.Note("save-unchanged", -1, "nothing changed since the read: the file is not written");
    return WriteOutcome::Success();
  }
  ClearReadOnlyMark(path);
  if (!row->write) return refuse(WriteOutcome::Refused(std::string(row->name) + " files are read only", ErrInvalidOperation));
  NoteWhatIsNotHeld(state, *row, edits);
  ScopedSaveSync sync(state.SyncOnSave);
  WriteOutcome outcome;
  {
    ScopedSaveEdits scoped(state, edits);
    // A read that failed is never taken for what the file holds.
    ScopedReadErrorWatch reads;
    outcome = row->write(state, path);
    // A failed read on the way is the cause of what failed after it.
    if (const int error = ReadErrorSinceWatchBegan(); error != 0 && !outcome.ok() && outcome.systemError != error) {
      outcome = WriteOutcome::SystemError(error, "reading the file");
    }
  }
  if (!outcome.ok() && LastOpenFailure() == OpenFailure::kRollBack) {
    outcome = WriteOutcome::SystemError(outcome.systemError != 0 ? outcome.systemError : EIO, kRollBackFailed);
  }
  if (!outcome.ok()) {
    state.diagnostics.Note("write-refused", -1, [&] { return "writer refused: " + outcome.reason; });
  } else {
    // The pictures' images moved with the save: a picture not in hand is no
    // longer where the read found it.
    if (edits.sameFile) ForgetPictureLocations(state);
    if (edits.sameFile) RenewReadSnapshot(state, StampOfFile(path));  // the file now holds the state
  }
  return outcome;
}

HRESULT SetAudioInformation(AudioState& state, const AutomationString& fileName) {
  WriteAudioInformation(state, fileName);
  return S_OK;
}

HRESULT SaveAudioInformation(AudioState& state, const AutomationString& fileName) {
  WriteOutcome outcome = WriteAudioInformation(state, fileName);
  // Saved, but maybe not durable: a success that tells what failed.
  if (outcome.notSynced) {
    ReportError(ErrFileAccess, Utf8ToUtf16(outcome.reason), outcome.systemError);
    return kSavedNotSynced;
  }
  if (outcome.ok()) return S_OK;
  return ReportError(outcome.error, Utf8ToUtf16(outcome.reason), outcome.systemError);
}

ScopedReadFaultForTesting::ScopedReadFaultForTesting(std::int64_t readsBeforeFailure) {
  // With 0 the first read already fails; a negative number injects nothing.
  readFaultAfter = readsBeforeFailure;
}

// Goes back to no failure, not to an earlier count, and has to run on the thread that set it.
ScopedReadFaultForTesting::~ScopedReadFaultForTesting() { readFaultAfter = -1; }

}  // namespace audioinfo
