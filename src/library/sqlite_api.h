// The SQLite functions the scan catalog uses, taken from libsqlite3 when a
// catalog is first opened: no other command loads it.
#pragma once

#include <sqlite3.h>

#include <string>

namespace audioinfo::cli {

#define AUDIOINFO_SQLITE_FUNCTIONS(X)                                                                         \
  X(sqlite3_open_v2) X(sqlite3_close) X(sqlite3_errmsg) X(sqlite3_busy_timeout) X(sqlite3_db_readonly)        \
  X(sqlite3_exec) X(sqlite3_free) X(sqlite3_prepare_v3) X(sqlite3_finalize) X(sqlite3_step) X(sqlite3_reset) \
  X(sqlite3_clear_bindings) X(sqlite3_bind_blob) X(sqlite3_bind_text) X(sqlite3_bind_int64)                   \
  X(sqlite3_bind_double) X(sqlite3_bind_null) X(sqlite3_column_int64) X(sqlite3_column_text)                  \
  X(sqlite3_column_blob) X(sqlite3_column_bytes) X(sqlite3_column_type) X(sqlite3_last_insert_rowid)

struct SqliteApi {
#define AUDIOINFO_SQLITE_POINTER(name) decltype(&::name) name = nullptr;
  AUDIOINFO_SQLITE_FUNCTIONS(AUDIOINFO_SQLITE_POINTER)
#undef AUDIOINFO_SQLITE_POINTER

  static bool Load(const class LoadedLibrary& library, SqliteApi& api, std::string& error);
};

// Loads libsqlite3 on the first call; null with a sentence in error when it can't be.
const SqliteApi* LoadSqlite(std::string& error);
// The functions, once LoadSqlite succeeded.
const SqliteApi& Sqlite();

}  // namespace audioinfo::cli
