#pragma once

#include <string>

#include "backup_files.h"
#include "result.h"

namespace tamarel::backup {

// The database schema version this program reads and writes. The page's
// ui/data/schema.ts holds the same number (SCHEMA_VERSION): change both together.
inline constexpr int kSchemaVersion = 1;

// Copies the database `source` into the file `destination` (which may exist
// empty) with SQLite's online backup, through a read-only connection of its
// own: the copy is one consistent state of the database, whatever another
// connection of this process or another one is doing.
Failed copy_database(const std::string& source, const std::string& destination);

// Checks that `path` holds a sound Tamarel database: integrity "ok", the
// schema's tables, and a schema version this program knows. Opened read-only;
// fails with the French text the teacher reads.
Status check_database(const std::string& path);

}  // namespace tamarel::backup
