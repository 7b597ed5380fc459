// HRESULT values used across the component's surface.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windef.h>  // HRESULT
#include <winerror.h>
#endif

namespace audioinfo {

#ifdef _WIN32
using ::HRESULT;
#else
using HRESULT = std::int32_t;

// Windows takes these names from winerror.h, where they are macros, so the constants are defined
// for other platforms alone.
inline constexpr HRESULT S_OK = 0;
// Not negative, so Succeeded accepts it; compare with S_OK to tell them apart.
inline constexpr HRESULT S_FALSE = 1;
// The cast makes the value negative: 0x80004005 becomes -2147467259, which Failed tests.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
#endif

inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

}  // namespace audioinfo
