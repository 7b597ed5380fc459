// Component error codes and the thread's error information.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audioinfo/export.h"
#include "audioinfo/guids.h"
#include "audioinfo/hresult.h"

namespace audioinfo {

// Internal failure codes. 0 is success; codes outside -10..-24 map to ErrUnexpected.
enum ComponentError : int {
  ErrBusy = -10,
  ErrOutOfMemory = -11,
  ErrFormatFile = -12,
  ErrFormatNotSupported = -13,
  ErrOutputDriver = -14,
  ErrInputDriver = -15,
  ErrMixerDriver = -16,
  ErrAcmDriver = -17,
  ErrFileAccess = -18,
  ErrInvalidOperation = -19,
  ErrInvalidParameter = -20,
  ErrAspiDriver = -21,
  ErrNotInstalled = -22,
  ErrIndexOutOfRange = -23,
  ErrStreamClosed = -24,
  ErrUnexpected = -25,  // stands for every code outside the table
};

// What SaveAudioInformation returns when the file holds the new state but a
// sync or close after the save's commit point failed, so that the new file
// may not survive a power loss: a success code, with the thread's error
// information telling what failed ("saved, but not synced: ...").
inline constexpr HRESULT kSavedNotSynced = S_FALSE;

// The HRESULT and message of a code, by the component's error table.
AUDIOINFO_API HRESULT ComponentErrorHResult(int code);
AUDIOINFO_API const char16_t* ComponentErrorMessage(int code);

// What a failed call leaves for the host, as COM's error objects carry it.
struct ErrorInfo {
  std::u16string description;
  std::optional<std::u16string> source;  // none when no ProgID is registered
  Guid interfaceId;
  // Beyond COM's: the errno value when the operating system refused (a file
  // that can't be opened, read or written), 0 otherwise.
  int systemError = 0;
};

// Code 0 returns S_OK and sets nothing; any other code sets the calling
// thread's error information and returns the code's HRESULT.
AUDIOINFO_API HRESULT ReportError(int code);
// The same, with the errno value of a system error; the description is the
// code's message.
AUDIOINFO_API HRESULT ReportError(int code, int systemError);
// The same, with a description of what happened instead of the code's message.
AUDIOINFO_API HRESULT ReportError(int code, std::u16string description, int systemError);

// Takes the calling thread's error information and clears it (null when none).
AUDIOINFO_API std::shared_ptr<const ErrorInfo> GetErrorInfo();

// Replaces the calling thread's error information (null clears it).
AUDIOINFO_API void SetErrorInfo(std::shared_ptr<const ErrorInfo> info);

}  // namespace audioinfo
