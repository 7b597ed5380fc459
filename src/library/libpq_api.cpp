#include "library/libpq_api.h"

#include "library/loaded_library.h"

namespace audioinfo::cli {

bool LibpqApi::Load(const LoadedLibrary& library, LibpqApi& api, std::string& error) {
#define AUDIOINFO_LIBPQ_TAKE(name) && library.Take(api.name, #name, error)
  return true AUDIOINFO_LIBPQ_FUNCTIONS(AUDIOINFO_LIBPQ_TAKE);
#undef AUDIOINFO_LIBPQ_TAKE
}

const LibpqApi* LoadLibpq(std::string& error) { return LoadTable<LibpqApi>("libpq.so.5", "PostgreSQL (libpq)", error); }

const LibpqApi& Libpq() {
  std::string ignored;
  return *LoadLibpq(ignored);
}

}  // namespace audioinfo::cli
