// What the check of a scan database costs before a scan writes to it:
// SQLite's quick check on a database of 100,000 file rows (and a cue each),
// made with the scan's own schema, and the whole open that runs it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "library/scan_store.h"

namespace {

constexpr int kRows = 100000;

const std::string& Database() {
  static const std::string path = [] {
    const std::string made = (std::filesystem::temp_directory_path() / "audioinfo-bench-check.db").string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(made + suffix);
    std::string error;
    { auto store = audioinfo::cli::ScanStore::Open(made, {}, error); }
    sqlite3* db = nullptr;
    sqlite3_open(made.c_str(), &db);
    const std::string fill =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) + ") "
        "INSERT INTO files (path_bytes, path, file_size, file_mtime_ns, scan_id, scanned_ns, read_options, hresult, "
        "Type, Frequency, Bitrate, Duration, FormatString, infoArtist, infoTitle, infoAlbum) "
        "SELECT CAST('/music/library/artist ' || (i / 100) || '/album/track ' || i || '.mp3' AS BLOB), "
        "'/music/library/artist ' || (i / 100) || '/album/track ' || i || '.mp3', 4000000 + i, i * 1000, 1, i, "
        "'auto', 0, 2, 44100, 192000, 215000, 'MPEG 1 Layer 3, 44,100 kHz', 'An artist', 'A title ' || i, "
        "'An album' FROM n;"
        "INSERT INTO cues (path_bytes, cue, cuePosition, cueLabel) SELECT path_bytes, 1, 0, 'start' FROM files;"
        "COMMIT;";
    char* message = nullptr;
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, "filling the database: %s\n", message ? message : "");
    }
    sqlite3_close(db);
    return made;
  }();
  return path;
}

void BM_QuickCheck(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    benchmark::DoNotOptimize(sqlite3_step(check));
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  state.SetLabel(std::to_string(kRows) + " rows");
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond);

// The open a scan makes: the lock, the schema's version, the check.
void BM_OpenScanDatabase(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto store = audioinfo::cli::ScanStore::Open(Database(), {}, error);
    benchmark::DoNotOptimize(store);
  }
  state.SetLabel(std::to_string(kRows) + " rows");
}
BENCHMARK(BM_OpenScanDatabase)->Unit(benchmark::kMillisecond);

}  // namespace
