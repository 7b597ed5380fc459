// Lists in and out of VARIANTs the way script hosts pass them: arrays of
// VARIANTs (VBScript's Array(), what JScript's VBArray reads), arrays of
// BSTRs or bytes, and JScript's own arrays (objects with a length and
// numbered members).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>
#include <vector>

namespace audioinfo::server {

// A one-dimensional array of VARIANTs (VT_ARRAY | VT_VARIANT), one BSTR each.
HRESULT TextArray(const std::vector<std::u16string>& texts, VARIANT* out);

// A one-dimensional array of bytes (VT_ARRAY | VT_UI1).
HRESULT ByteArray(const std::vector<std::uint8_t>& bytes, VARIANT* out);

// Appends an array's elements to a VARIANT array under construction.
HRESULT VariantArray(std::vector<VARIANT>& elements, VARIANT* out);

// The texts a value holds: one text; every element of an array (each
// converted to text as automation converts); empty and null give none.
// DISP_E_TYPEMISMATCH for anything else.
HRESULT TextsOf(const VARIANT& value, std::vector<std::u16string>& texts);

// The bytes a value holds: an array of bytes, or an array of numbers 0 to
// 255 (DISP_E_OVERFLOW outside). DISP_E_TYPEMISMATCH for anything else.
HRESULT BytesOf(const VARIANT& value, std::vector<std::uint8_t>& bytes);

}  // namespace audioinfo::server
