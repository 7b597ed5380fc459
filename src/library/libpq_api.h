// The libpq functions the PostgreSQL catalog uses, taken from libpq when a
// PostgreSQL catalog is first opened: no other command loads it.
#pragma once

#include <libpq-fe.h>

#include <string>

namespace audioinfo::cli {

#define AUDIOINFO_LIBPQ_FUNCTIONS(X)                                                                        \
  X(PQconnectdb) X(PQstatus) X(PQerrorMessage) X(PQfinish) X(PQexec) X(PQexecParams) X(PQprepare)        \
  X(PQexecPrepared) X(PQresultStatus) X(PQresultErrorMessage) X(PQresultErrorField) X(PQclear) X(PQntuples) \
  X(PQgetvalue) X(PQgetlength) X(PQgetisnull)

struct LibpqApi {
#define AUDIOINFO_LIBPQ_POINTER(name) decltype(&::name) name = nullptr;
  AUDIOINFO_LIBPQ_FUNCTIONS(AUDIOINFO_LIBPQ_POINTER)
#undef AUDIOINFO_LIBPQ_POINTER

  static bool Load(const class LoadedLibrary& library, LibpqApi& api, std::string& error);
};

// Loads libpq on the first call; null with a sentence in error when it can't be.
const LibpqApi* LoadLibpq(std::string& error);
// The functions, once LoadLibpq succeeded.
const LibpqApi& Libpq();

}  // namespace audioinfo::cli
