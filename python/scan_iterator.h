// audioinformation2.scan: the command-line scan's worker pool for Python.
#pragma once

#include <pybind11/pybind11.h>

namespace audioinfo::server {

void AddScan(pybind11::module_& m);

}  // namespace audioinfo::server
