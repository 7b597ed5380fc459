// Text the component made (finding messages, codes, errors) as Python str.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace audioinfo::server {

// UTF-8 as str. A message may quote bytes of a file or a name that are not
// UTF-8: those become U+FFFD rather than an exception in the middle of a
// read or a scan.
inline pybind11::str Utf8Text(const std::string& utf8) {
  PyObject* text = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
  if (!text) throw pybind11::error_already_set();
  return pybind11::reinterpret_steal<pybind11::str>(text);
}

}  // namespace audioinfo::server
