/*
 * Fills the table of SQLite's function pointers by name from the shared library.
 */
#include "library/sqlite_api.h"

#include "library/loaded_library.h"

namespace audioinfo::cli {

// The list expands to a chain of &&, so the first name that Take refuses ends it.
bool SqliteApi::Load(const LoadedLibrary& library, SqliteApi& api, std::string& error) {
#define AUDIOINFO_SQLITE_TAKE(name) && library.Take(api.name, #name, error)
  return true AUDIOINFO_SQLITE_FUNCTIONS(AUDIOINFO_SQLITE_TAKE);
#undef AUDIOINFO_SQLITE_TAKE
}

const SqliteApi* LoadSqlite(std::string& error) { return LoadTable<SqliteApi>("libsqlite3.so.0", "SQLite", error); }

const SqliteApi& Sqlite() {
  std::string ignored;
  return *LoadSqlite(ignored);
}

}  // namespace audioinfo::cli
