// IDispatch over the interface table: names to dispatch identifiers, and
// Invoke with automation's argument rules, for hosts without COM (the Python
// binding, tests). The Windows server dispatches through its type library,
// which is made from the same table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "audioinfo/audio_information.h"
#include "server/interface_table.h"
#include "server/variant.h"

namespace audioinfo::server {

inline constexpr std::int32_t kDispidUnknown = -1;
inline constexpr std::int32_t kDispidPropertyPut = -3;

inline constexpr std::uint16_t kDispatchMethod = 1;
inline constexpr std::uint16_t kDispatchPropertyGet = 2;
inline constexpr std::uint16_t kDispatchPropertyPut = 4;
inline constexpr std::uint16_t kDispatchPropertyPutRef = 8;

struct DispParams {
  // The arguments in reverse order, last argument first, as automation passes
  // them; the named arguments come first.
  std::span<const Variant> args;
  // The parameter identifiers of the first namedArgs.size() entries of args.
  std::span<const std::int32_t> namedArgs;
};

// What a failing member left as error information.
struct ExcepInfo {
  std::uint16_t code = 0;
  std::u16string source;
  std::u16string description;
  HRESULT scode = S_OK;
  // The errno value when the operating system refused, 0 otherwise (the
  // description stays the component's text).
  int systemError = 0;
};

// names[0] is a member name, the rest its parameter names; each gets its
// identifier (a parameter's is its 0-based place). Unknown names get
// kDispidUnknown and the result is DISP_E_UNKNOWNNAME. Case-insensitive.
HRESULT GetIDsOfNames(std::span<const std::u16string_view> names, std::span<std::int32_t> dispids);

// Calls a member. flags are the kDispatch bits; result may be null. A member
// that fails gives DISP_E_EXCEPTION with its HRESULT and error information in
// excepInfo. argErr receives the index into params.args of an argument that
// could not be converted or was not found.
HRESULT Invoke(AudioInformation2& object, std::int32_t dispid, std::uint16_t flags, const DispParams& params,
               Variant* result, ExcepInfo* excepInfo, std::uint32_t* argErr);

// Runs a member with arguments already converted to its parameter types, in
// declaration order, without the return value; the return value, if any,
// goes to result.
HRESULT CallMember(AudioInformation2& object, const Member& member, std::span<const Variant> inputs,
                   Variant& result);

}  // namespace audioinfo::server
