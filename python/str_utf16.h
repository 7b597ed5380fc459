// A str as automation text (UTF-16), read straight from its characters.
#pragma once

#include <Python.h>

#include <string>

namespace audioinfo::server {

// Makes the str's characters readable by Utf16OfStr (a no-op from Python
// 3.12 on, where every str is); with the interpreter lock held. False, with
// the Python error set, when that fails.
inline bool PrepareStr(PyObject* text) {
#if PY_VERSION_HEX < 0x030C0000
  return PyUnicode_READY(text) == 0;
#else
  (void)text;
  return true;
#endif
}

// The str's text in UTF-16, lone surrogates passed through as themselves (as
// os.fsdecode gives a name that is not UTF-8: byte 0xE9 as U+DCE9). It needs
// no interpreter lock: a str never changes, and the caller holds a
// reference to it (and called PrepareStr).
inline std::u16string Utf16OfStr(PyObject* text) {
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  const int kind = PyUnicode_KIND(text);
  const void* data = PyUnicode_DATA(text);
  std::u16string out;
  out.reserve(static_cast<std::size_t>(length));
  for (Py_ssize_t i = 0; i < length; ++i) {
    Py_UCS4 c = PyUnicode_READ(kind, data, i);
    if (c > 0xFFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace audioinfo::server
