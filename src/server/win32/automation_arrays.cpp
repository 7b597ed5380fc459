/*
 * Builds the arrays handed to script hosts and reads the lists they pass in. On the way out, a
 * SAFEARRAY is filled first and put in the VARIANT last, so a failure leaves the output untouched;
 * on success the caller owns the array. On the way in, Dereferenced removes a variable reference,
 * and then ForEachElement walks a SAFEARRAY or a script object and passes each element to a
 * converter. A plain byte array is copied in one block instead.
 */
#include "server/win32/automation_arrays.h"

#include <cstring>
#include <new>
#include <string>

namespace audioinfo::server {
namespace {

// A JScript array holds at most this many elements here: a length beyond it
// is refused rather than walked.
constexpr LONG kMaxScriptArray = 1 << 26;

// A VARIANT that clears itself.
struct Value {
  // Copying is deleted because two holders of one BSTR or object would both release it.
  VARIANT v;
  Value() { VariantInit(&v); }
  ~Value() { VariantClear(&v); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
};

HRESULT Invoke(IDispatch* object, const std::wstring& name, VARIANT* result) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
  DISPID id = DISPID_UNKNOWN;
  // Members are found by name at run time, which is how a script array exposes both its length and
  // its elements.
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}

// Calls each(element) for every element of an array or a script array.
template <typename Each>
HRESULT ForEachElement(const VARIANT& value, Each&& each) {
  if ((value.vt & VT_ARRAY) != 0) {
    // A by-reference array holds a pointer to the caller's array pointer. Either way the array
    // stays the caller's and is not destroyed here.
    SAFEARRAY* array = (value.vt & VT_BYREF) != 0 ? *value.pparray : value.parray;
    if (!array) return S_OK;
    if (SafeArrayGetDim(array) != 1) return DISP_E_TYPEMISMATCH;
    // These defaults describe an empty range, so the loop does nothing if the bounds can't be
    // read. An array's lower bound need not be 0: bounds 3 to 5 visit 3, 4 and 5.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    const VARTYPE element = static_cast<VARTYPE>(value.vt & VT_TYPEMASK);
    for (LONG i = low; i <= high; ++i) {
      Value item;
      HRESULT hr = S_OK;
      if (element == VT_VARIANT) {
        hr = SafeArrayGetElement(array, &i, &item.v);
      } else if (element == VT_BSTR) {
        BSTR text = nullptr;
        hr = SafeArrayGetElement(array, &i, &text);
        // The element read is a copy, and the type must be set for item's destructor to free it.
        item.v.vt = VT_BSTR;
        item.v.bstrVal = text;
      } else if (element == VT_UI1 || element == VT_I2 || element == VT_I4) {
        item.v.vt = element;
        // The narrower members share lVal's address in the union, so one pointer serves the three
        // widths; vt tells later conversions how much of it counts.
        hr = SafeArrayGetElement(array, &i, &item.v.lVal);
      } else {
        return DISP_E_TYPEMISMATCH;
      }
      if (FAILED(hr)) return hr;
      if (HRESULT each_hr = each(item.v); FAILED(each_hr)) return each_hr;
    }
    return S_OK;
  }
  if ((value.vt & VT_TYPEMASK) == VT_DISPATCH) {
    IDispatch* object = (value.vt & VT_BYREF) != 0 ? *value.ppdispVal : value.pdispVal;
    if (!object) return DISP_E_TYPEMISMATCH;
    Value length;
    // The length is asked for once, before the walk; a length of 3 then reads the members "0", "1"
    // and "2".
    if (FAILED(Invoke(object, L"length", &length.v)) || FAILED(VariantChangeType(&length.v, &length.v, 0, VT_I4))) {
      return DISP_E_TYPEMISMATCH;
    }
    if (length.v.lVal < 0 || length.v.lVal > kMaxScriptArray) return DISP_E_OVERFLOW;
    for (LONG i = 0; i < length.v.lVal; ++i) {
      Value item;
      // A member that can't be read, such as a gap in the array, ends the walk with that error.
      if (HRESULT hr = Invoke(object, std::to_wstring(i), &item.v); FAILED(hr)) return hr;
      if (HRESULT hr = each(item.v); FAILED(hr)) return hr;
    }
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

// The value itself when it is passed by reference (a VBScript variable).
const VARIANT& Dereferenced(const VARIANT& value) {
  // Without this step a variable holding an array would look like neither an array nor an object.
  // The result refers to the caller's VARIANT, so it must not be cleared.
  if (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal) return *value.pvarVal;
  return value;
}

}  // namespace

HRESULT VariantArray(std::vector<VARIANT>& elements, VARIANT* out) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(elements.size()));
  if (!array) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
    // SafeArrayPutElement stores a copy, so the elements remain the caller's to clear. On failure,
    // destroying the array frees the copies made so far.
    HRESULT hr = SafeArrayPutElement(array, &i, &elements[static_cast<std::size_t>(i)]);
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  // The old content of out is overwritten without being freed, so it must own nothing on entry.
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array;
  return S_OK;
}

HRESULT TextArray(const std::vector<std::u16string>& texts, VARIANT* out) {
  std::vector<VARIANT> elements(texts.size());
  HRESULT hr = S_OK;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    VariantInit(&elements[i]);
    elements[i].vt = VT_BSTR;
    elements[i].bstrVal =
        SysAllocStringLen(reinterpret_cast<const OLECHAR*>(texts[i].data()), static_cast<UINT>(texts[i].size()));
    // The failure is remembered rather than returned, so that the loop below can free the strings
    // already made. That loop is also needed on success, because the array has its own copies.
    if (!elements[i].bstrVal) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) hr = VariantArray(elements, out);
  for (VARIANT& element : elements) VariantClear(&element);
  return hr;
}

HRESULT ByteArray(const std::vector<std::uint8_t>& bytes, VARIANT* out) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) return E_OUTOFMEMORY;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) {
    SafeArrayDestroy(array);
    return E_OUTOFMEMORY;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  // The lock has to be dropped before the array is handed out, as a locked array can't be
  // destroyed.
  SafeArrayUnaccessData(array);
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return S_OK;
}

HRESULT TextsOf(const VARIANT& given, std::vector<std::u16string>& texts) {
  const VARIANT& value = Dereferenced(given);
  texts.clear();
  const VARTYPE type = static_cast<VARTYPE>(value.vt & ~VT_BYREF);
  if (type == VT_EMPTY || type == VT_NULL) return S_OK;
  // Elements are converted into a separate Value, leaving the host's own untouched; a number 7
  // becomes the text "7". On an error, texts may already hold the elements before it.
  auto add = [&texts](const VARIANT& element) {
    Value text;
    HRESULT hr = VariantChangeType(&text.v, const_cast<VARIANT*>(&element), 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    texts.emplace_back(reinterpret_cast<const char16_t*>(text.v.bstrVal), SysStringLen(text.v.bstrVal));
    return S_OK;
  };
  try {
    // A single value is treated as a list of one.
    if ((value.vt & VT_ARRAY) == 0 && type != VT_DISPATCH) return add(value);
    return ForEachElement(value, add);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT BytesOf(const VARIANT& given, std::vector<std::uint8_t>& bytes) {
  const VARIANT& value = Dereferenced(given);
  bytes.clear();
  try {
    // The union member is picked by the flags; the pointer is used only after the next line
    // confirms that it is an array.
    SAFEARRAY* array = (value.vt & VT_BYREF) != 0 ? (value.vt & VT_ARRAY ? *value.pparray : nullptr) : value.parray;
    if ((value.vt & VT_ARRAY) != 0 && (value.vt & VT_TYPEMASK) == VT_UI1 && array && SafeArrayGetDim(array) == 1) {
      LONG low = 0, high = -1;
      SafeArrayGetLBound(array, 1, &low);
      SafeArrayGetUBound(array, 1, &high);
      void* data = nullptr;
      if (high >= low && SUCCEEDED(SafeArrayAccessData(array, &data))) {
        const auto* first = static_cast<const std::uint8_t*>(data);
        // The bounds are inclusive, hence the 1: bounds 0 to 3 give 4 bytes. Casting before
        // subtracting keeps a negative lower bound right, so -2 to 1 also gives 4.
        bytes.assign(first, first + (static_cast<std::size_t>(high) - static_cast<std::size_t>(low) + 1));
        SafeArrayUnaccessData(array);
      }
      return S_OK;
    }
    // Arrays of other element types, and script arrays, are converted number by number; 255 is
    // accepted and 256 overflows. An empty value is a type mismatch here, unlike in TextsOf.
    return ForEachElement(value, [&bytes](const VARIANT& element) {
      Value number;
      HRESULT hr = VariantChangeType(&number.v, const_cast<VARIANT*>(&element), 0, VT_I4);
      if (FAILED(hr)) return hr;
      if (number.v.lVal < 0 || number.v.lVal > 255) return DISP_E_OVERFLOW;
      bytes.push_back(static_cast<std::uint8_t>(number.v.lVal));
      return S_OK;
    });
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace audioinfo::server
