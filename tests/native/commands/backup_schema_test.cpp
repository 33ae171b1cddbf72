// The objects a backup's database may hold, and the one list of them that
// the page and the native check must share.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>

#include "backup_database.h"
#include "backup_support.h"

namespace tamarel {
namespace {

using namespace tamarel::testing;
using Object = std::tuple<std::string, std::string, std::string>;

// The page creates the schema from ui/data/schema.ts; the native check runs
// without a page and keeps the names itself. Read from the page's own
// statements, so that a table or an index added there and not here (or the
// other way round) fails here instead of refusing every backup.
TEST(BackupSchema, TheNativeListIsThePagesSchema) {
    const std::string source = text_of(std::string(TAMAREL_SOURCE_DIR) + "/ui/data/schema.ts");
    ASSERT_FALSE(source.empty());
    std::set<Object> page;
    const std::regex table(R"(CREATE TABLE IF NOT EXISTS (\w+))");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), table);
         it != std::sregex_iterator(); ++it)
        page.insert({"table", (*it)[1], (*it)[1]});
    const std::regex index(R"(schemaIndex\(\s*'(\w+)',\s*'(\w+)')");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), index);
         it != std::sregex_iterator(); ++it)
        page.insert({"index", (*it)[1], (*it)[2]});

    std::set<Object> native;
    for (const auto& o : backup::kSchemaObjects)
        native.insert({std::string(o.type), std::string(o.name), std::string(o.table)});
    EXPECT_EQ(page.size(), 9u);
    EXPECT_EQ(native, page);
}

TEST(BackupSchema, OnlyOurObjectsAndSQLitesOwnAreKnown) {
    struct Case {
        const char* type;
        const char* name;
        const char* table;
        const char* sql;
        bool known;
    };
    const Case cases[] = {
        {"table", "student", "student", "CREATE TABLE student (id)", true},
        {"table", "student", "student", "create table \"student\" (id)", true},
        {"index", "student_classroom", "student", "CREATE INDEX student_classroom ON ...", true},
        {"index", "sqlite_autoindex_student_1", "student", nullptr, true},
        {"table", "sqlite_stat1", "sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)", true},
        {"table", "student", "student", "CREATE VIRTUAL TABLE student USING fts5(name)", false},
        {"table", "notes", "notes", "CREATE TABLE notes (text)", false},
        {"index", "student_classroom", "classroom", "CREATE INDEX ...", false},
        {"index", "sqlite_autoindex_notes_1", "notes", nullptr, false},
        {"index", "sqlite_autoindex_student_1", "student", "CREATE INDEX ...", false},
        {"trigger", "purge", "student_skill", "CREATE TRIGGER purge ...", false},
        // Only a file written by hand holds these: SQLite refuses the names.
        {"trigger", "sqlite_purge", "student_skill", "CREATE TRIGGER ...", false},
        {"view", "sqlite_stat1", "sqlite_stat1", "CREATE VIEW ...", false},
        {"view", "pupils", "pupils", "CREATE VIEW pupils AS SELECT 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name + " on " + c.table);
        EXPECT_EQ(backup::is_known_schema_object(c.type, c.name, c.table, c.sql), c.known);
    }
}

}  // namespace
}  // namespace tamarel
