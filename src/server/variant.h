// The small automation variant the dispatcher works with, and the type
// coercions of automation argument passing.
#pragma once

#include <cstdint>
#include <string>

#include "audioinfo/hresult.h"
#include "audioinfo/types.h"
#include "server/interface_table.h"

namespace audioinfo::server {

// The variant types the interface passes; values are automation's VT_ codes.
enum class VarType : std::uint16_t { Empty = 0, I2 = 2, I4 = 3, Bstr = 8, Error = 10, Bool = 11 };

// Automation boolean true as hosts pass it. The object itself hands out 1.
inline constexpr std::int16_t kVariantTrue = -1;

// Dispatch errors, as automation defines them.
inline constexpr HRESULT kDispEUnknownInterface = static_cast<HRESULT>(0x80020001u);
inline constexpr HRESULT kDispEMemberNotFound = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT kDispEParamNotFound = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT kDispETypeMismatch = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT kDispEUnknownName = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT kDispENoNamedArgs = static_cast<HRESULT>(0x80020007u);
inline constexpr HRESULT kDispEException = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT kDispEOverflow = static_cast<HRESULT>(0x8002000Au);
inline constexpr HRESULT kDispEBadParamCount = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT kDispEParamNotOptional = static_cast<HRESULT>(0x8002000Fu);

struct Variant {
  VarType vt = VarType::Empty;
  // I2, I4 and BOOL values (a BOOL keeps its exact 16-bit value); the SCODE of an ERROR.
  std::int32_t number = 0;
  // BSTR; a null BSTR is nullopt.
  AutomationString text;

  static Variant I2(std::int16_t v) { return {VarType::I2, v, {}}; }
  static Variant I4(std::int32_t v) { return {VarType::I4, v, {}}; }
  static Variant Bool(std::int16_t v) { return {VarType::Bool, v, {}}; }
  static Variant Bstr(AutomationString v) { return {VarType::Bstr, 0, std::move(v)}; }
  // An optional argument left out: VT_ERROR with DISP_E_PARAMNOTFOUND.
  static Variant Missing() { return {VarType::Error, kDispEParamNotFound, {}}; }

  bool IsMissing() const { return vt == VarType::Error && number == kDispEParamNotFound; }

  friend bool operator==(const Variant&, const Variant&) = default;
};

// Converts a value to a parameter's type as automation coerces arguments:
// S_OK, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW. A BOOL stays exactly as
// given; numbers and texts become VARIANT_TRUE (-1) or 0.
HRESULT CoerceVariant(const Variant& from, ValueType to, Variant& out);

// The variant type that carries a value type.
VarType VarTypeOf(ValueType type);

// The system's text for a dispatch error, empty for other codes.
std::u16string_view DispatchErrorText(HRESULT hr);

}  // namespace audioinfo::server
