/*
 * Turns the component's error codes into an HRESULT and a message, and keeps the latest error
 * object for the host to fetch. The shorter ReportError overloads pass down to the one taking a
 * description, which builds the object and stores it in a slot of the calling thread. GetErrorInfo
 * then empties that slot.
 */
#include <array>
#include <utility>

#include "audioinfo/error_info.h"

namespace audioinfo {
namespace {

struct ErrorRow {
  HRESULT hresult;
  // Points to a string literal, so a returned message stays valid for the whole run.
  const char16_t* message;
};

// Rows for codes -10 to -24, then the row for every other code.
constexpr std::array<ErrorRow, 16> kErrorTable = {{
    {static_cast<HRESULT>(0x80040301u), u"Busy error."},
    {static_cast<HRESULT>(0x80040302u), u"Exceeded available memory."},
    {static_cast<HRESULT>(0x80040303u), u"FormatFile error."},
    {static_cast<HRESULT>(0x80040304u), u"Format is not supported."},
    {static_cast<HRESULT>(0x80040305u), u"Output Driver error."},
    {static_cast<HRESULT>(0x80040306u), u"Input Driver error."},
    {static_cast<HRESULT>(0x80040307u), u"Mixer Driver error."},
    {static_cast<HRESULT>(0x80040308u), u"ACM Driver error."},
    {static_cast<HRESULT>(0x80040309u), u"File Access error."},
    {static_cast<HRESULT>(0x8004030Au), u"Invalid operation."},
    {static_cast<HRESULT>(0x8004030Bu), u"Invalid parameter(argument)."},
    {static_cast<HRESULT>(0x8004030Cu), u"Aspi Driver error."},
    {static_cast<HRESULT>(0x8004030Du), u"Control(object) isn't installed."},
    {static_cast<HRESULT>(0x8004030Eu), u"Index is out of range."},
    {static_cast<HRESULT>(0x8004030Fu), u"The stream is closed or unavailable."},
    {static_cast<HRESULT>(0x80040300u), u"Unexpected error."},
}};

// Codes count downwards, so the distance below ErrBusy is the index: -12 gives -10 - (-12) = 2,
// the FormatFile row. The table must keep the order of the codes; 5 or -25 gets the last row.
const ErrorRow& RowOf(int code) {
  if (code <= ErrBusy && code >= ErrStreamClosed) return kErrorTable[static_cast<std::size_t>(ErrBusy - code)];
  return kErrorTable.back();
}

thread_local std::shared_ptr<const ErrorInfo> threadErrorInfo;

}  // namespace

HRESULT ComponentErrorHResult(int code) { return code == 0 ? S_OK : RowOf(code).hresult; }

// Code 0 has no row of its own and yields the "Unexpected error." text.
const char16_t* ComponentErrorMessage(int code) { return RowOf(code).message; }

HRESULT ReportError(int code) { return ReportError(code, 0); }

HRESULT ReportError(int code, int systemError) {
  // Success leaves an object stored earlier in place.
  if (code == 0) return S_OK;
  try {
    // Making the description string can throw before the called overload's own try begins, hence
    // the try here.
    return ReportError(code, RowOf(code).message, systemError);
  } catch (...) {
    return RowOf(code).hresult;  // without an error object the host still gets the code
  }
}

HRESULT ReportError(int code, std::u16string description, int systemError) {
  if (code == 0) return S_OK;
  const ErrorRow& row = RowOf(code);
  try {
    auto info = std::make_shared<ErrorInfo>();
    info->description = std::move(description);
    info->source = std::u16string(kVersionedProgId);
    info->interfaceId = kInterfaceId;
    info->systemError = systemError;
    // Stored only once fully filled in.
    threadErrorInfo = std::move(info);
  } catch (...) {
    // Without an error object the host still gets the code.
  }
  return row.hresult;
}

// A second call without a new report returns null.
std::shared_ptr<const ErrorInfo> GetErrorInfo() { return std::exchange(threadErrorInfo, nullptr); }

void SetErrorInfo(std::shared_ptr<const ErrorInfo> info) { threadErrorInfo = std::move(info); }

}  // namespace audioinfo
