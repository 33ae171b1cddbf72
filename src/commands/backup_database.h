#pragma once

#include <array>
#include <string>
#include <string_view>

#include "backup_files.h"
#include "result.h"
#include "sqlite_handles.h"

namespace tamarel::backup {

// The database schema version this program writes. The page's
// ui/data/schema.ts holds the same number (SCHEMA_VERSION): change both
// together. A backup of an older version down to kOldestSchemaVersion is
// sound too: the page migrates it when it opens the restored file.
inline constexpr int kSchemaVersion = 3;
inline constexpr int kOldestSchemaVersion = 1;

// Every object of the schema, as the page's ui/data/schema.ts creates it:
// its tables, and its indexes with the table of each. Versions 1 to 3 have
// the same objects (versions 2 and 3 add columns to a table), so only kinds,
// names and tables are compared, never the columns a CREATE statement lists. A database holding
// anything else (a trigger, a view, another table or index) was not written
// by this program, and a trigger in it would run at the teacher's next
// change. A test reads schema.ts to see that both lists agree.
struct SchemaObject {
    std::string_view type;
    std::string_view name;
    std::string_view table;
};
inline constexpr std::array kSchemaObjects{
    SchemaObject{"table", "settings", "settings"},
    SchemaObject{"table", "classroom", "classroom"},
    SchemaObject{"table", "classroom_skill", "classroom_skill"},
    SchemaObject{"table", "student", "student"},
    SchemaObject{"table", "student_skill", "student_skill"},
    SchemaObject{"index", "student_skill_position", "student_skill"},
    SchemaObject{"index", "student_classroom", "student"},
    SchemaObject{"index", "classroom_skill_classroom", "classroom_skill"},
    SchemaObject{"index", "classroom_skill_parent", "classroom_skill"},
};

// True when a row of sqlite_schema is one of ours, or one of SQLite's own
// that our tables may carry (the index of a primary key, the statistics).
// An older file may lack some of our indexes: they are added when it opens.
bool is_known_schema_object(std::string_view type, std::string_view name, std::string_view table,
                            const char* sql);

// A connection of its own to the database file `path` (SQLite open `flags`),
// with extended result codes, or the text of why it could not be opened.
Result<store::ConnectionPtr> open_database(const std::string& path, int flags);

// Copies the database `source` into the file `destination` (which may exist
// empty) with SQLite's online backup, through a read-only connection of its
// own: the copy is one consistent state of the database, whatever another
// connection of this process or another one is doing.
Failed copy_database(const std::string& source, const std::string& destination);

// Checks that `path` holds a sound Tamarel database: integrity "ok", the
// schema's tables and nothing but the schema's objects, and a schema version
// this program reads or migrates. Opened read-only;
// fails with the French text the teacher reads.
Status check_database(const std::string& path);

}  // namespace tamarel::backup
