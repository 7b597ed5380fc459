// The scan's catalog in PostgreSQL: the tables of the SQLite catalog, written
// by many scans at once (on many machines, or many workers of a cluster).
// A row is keyed by the file's path bytes, so a file is in the catalog once
// however many scans wrote it, and a partition scanned again (a task the
// cluster retried) replaces its rows instead of adding to them.
#pragma once

#include <memory>
#include <string>

#include "library/catalog_store.h"

namespace audioinfo::cli {

// Opens the catalog of a connection string ("postgresql://user@host:port/db");
// none with a sentence in error (the string's password never shows in it).
std::unique_ptr<CatalogStore> OpenPostgresCatalog(const std::string& conninfo, const CatalogStore::Options& options,
                                                  std::string& error);

// The connection string as it may be shown: any password replaced by "***".
std::string RedactedConnectionString(const std::string& conninfo);

// Text as PostgreSQL takes it: valid UTF-8 without NUL characters (each
// invalid byte and each NUL becomes U+FFFD).
std::string PostgresText(std::string_view text);

// A statement of the SQLite catalog's schema in PostgreSQL's dialect.
std::string PostgresSchemaStatement(std::string_view sqlite);

}  // namespace audioinfo::cli
