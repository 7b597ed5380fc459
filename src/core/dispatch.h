// Dispatch by file type: the extension decides the type, and the type's row
// the reader, writer and probe that handle a file.
#pragma once

#include <cstdint>

#include "audioinfo/audio_state.h"
#include "audioinfo/hresult.h"
#include "audioinfo/types.h"
#include "model/read_snapshot.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// The type of a name by its extension, compared without regard to ASCII case.
AudioFileType FileTypeOfName(const AutomationString& fileName);

// Sets state.Type from the name's extension.
void DetectFileType(AudioState& state, const AutomationString& fileName);

// The file's length, -1 when it can't be opened for reading.
std::int64_t MeasureFileSize(const Path& path);

// Reads the file into the freshly reset state and leaves the read's snapshot
// (model/read_snapshot.h). ErrFileAccess when the file can't be opened, and
// when a read of it failed (an I/O error, not damaged content): the state is
// then reset again, and no save is made from it.
HRESULT GetAudioInformation(AudioState& state, const AutomationString& fileName);

// Sets Type from the name and writes the state with the type's writer,
// syncing as state.SyncOnSave says; what the writer told of the save is
// returned. The writer is handed the save's edits (SaveEditsOf): what
// changed since the read for the file that was read, everything for another
// file; a save to the file that was read that changes nothing calls no
// writer and writes nothing. Refused without a writer: a state from a read
// that failed, found no audio or could not parse the file's tag
// (ErrInvalidOperation), a name of no known format (ErrFormatNotSupported),
// a format that is read only (ErrInvalidOperation: the format is known, the
// operation is not one it has).
WriteOutcome WriteAudioInformation(AudioState& state, const AutomationString& fileName);
// The interface's method: S_OK whatever the outcome, as automation hosts
// have it.
HRESULT SetAudioInformation(AudioState& state, const AutomationString& fileName);
// S_OK only when the file now holds the state; otherwise the outcome's
// HRESULT, with the reason as the error information's description and the
// errno of a system error.
HRESULT SaveAudioInformation(AudioState& state, const AutomationString& fileName);

// What a save of the state (of the type its last read found, else the
// name's) can't store: the fields the state
// holds a value for among those the format has no place for, and whether
// the format stores no cue points. The name of the format, for messages.
struct SaveLimits {
  std::string formatName;
  InfoFieldSet fieldsNotHeld;
  bool cuesNotHeld = false;
};
SaveLimits SaveLimitsOf(const AudioState& state, const AutomationString& fileName);

// Test seam: while in scope, readers get the opened file through a
// FailingByteSource that fails every read after the given number.
class ScopedReadFaultForTesting {
 public:
  explicit ScopedReadFaultForTesting(std::int64_t readsBeforeFailure);
  ~ScopedReadFaultForTesting();
  ScopedReadFaultForTesting(const ScopedReadFaultForTesting&) = delete;
  ScopedReadFaultForTesting& operator=(const ScopedReadFaultForTesting&) = delete;
};

}  // namespace audioinfo
