#include "library/catalog_store.h"

#include "library/scan_store.h"
#ifdef AUDIOINFO_WITH_POSTGRESQL
#include "library/pg_store.h"
#endif

namespace audioinfo::cli {

bool IsPostgresCatalogName(const std::string& name) {
  return name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0;
}

std::unique_ptr<CatalogStore> OpenCatalog(const std::string& name, const CatalogStore::Options& options,
                                          std::string& error) {
  if (IsPostgresCatalogName(name)) {
#ifdef AUDIOINFO_WITH_POSTGRESQL
    return OpenPostgresCatalog(name, options, error);
#else
    error = "this audioinfo was built without PostgreSQL (libpq): --db takes an SQLite file here";
    return nullptr;
#endif
  }
  return ScanStore::Open(name, options, error);
}

}  // namespace audioinfo::cli
