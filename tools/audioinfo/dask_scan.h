// `audioinfo scan --dask SCHEDULER`: the scan on a Dask cluster, run by the
// Python binding's distributed module (audioinformation2.distributed).
#pragma once

#include <string>

#include "library/scan_run.h"

namespace audioinfo::cli {

// Runs the distributed scan of the request's paths into its PostgreSQL
// catalog in the Python of AUDIOINFO_PYTHON (default python3), in place of
// this process; returns only when that can't start, with exit status 2.
int RunDaskScan(const std::string& scheduler, const ScanRequest& request);

}  // namespace audioinfo::cli
