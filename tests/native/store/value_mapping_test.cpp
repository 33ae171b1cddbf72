/*
 * Checks how values cross between JSON and SQLite in both directions, and how malformed UTF-8 is
 * repaired. The mapping tests go through a real database by way of the fixture's helpers, so
 * binding and reading back are exercised together; the last test calls to_valid_utf8 directly.
 * Most tests loop over a table of named cases, and the trace puts the case name into a failure
 * message.
 */
#include "value_mapping.h"

#include <gtest/gtest.h>

#include "store_fixture.h"
#include "utf8.h"

namespace tamarel::store::testing {
namespace {

using ValueMappingTest = StoreTest;

// What decides the SQLite type is the value, not its JSON spelling: 1e3 is bound as the integer
// 1000. Booleans become 1 or 0, while arrays and objects become compact JSON text.
TEST_F(ValueMappingTest, ParametersBindAsTheirSqliteValues) {
    struct Case {
        const char* name;
        Json param;
        const char* type;  // typeof() of the bound value
        Json stored;       // the value read back
    } cases[] = {
        {"null", nullptr, "null", nullptr},
        {"true", true, "integer", 1},
        {"false", false, "integer", 0},
        {"whole number", 42, "integer", 42},
        {"smallest int64", Json::parse("-9223372036854775808"), "integer",
         Json::parse("-9223372036854775808")},
        {"largest int64", Json::parse("9223372036854775807"), "integer",
         Json::parse("9223372036854775807")},
        {"whole number written as a float", Json::parse("1e3"), "integer", 1000},
        {"text unchanged", "l'élève \"Zoé\" ; DROP", "text", "l'élève \"Zoé\" ; DROP"},
        {"empty text", "", "text", ""},
        {"array as compact JSON", Json::parse(R"([1, "a", null, true])"), "text",
         R"([1,"a",null,true])"},
        {"object members sorted by name",
         Json::parse(R"({"valid": true, "comment": "é", "a": {"z": 1, "b": [ ]}})"), "text",
         R"({"a":{"b":[],"z":1},"comment":"é","valid":true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both uses of ?1 refer to the same bound value, so the reported type belongs to the value
        // that is read back.
        Json got = rows("SELECT typeof(?1) AS type, ?1 AS value", Json::array({c.param}));
        // Stops here on a wrong row count, because the lines below index the first row.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]["type"], c.type);
        EXPECT_EQ(got[0]["value"], c.stored);
    }
}

// The bounds are tested one step outside int64 on each side. 1e17 is whole and within int64, yet
// refused: above 2^53 (9007199254740992) a double can no longer represent every whole number.
TEST_F(ValueMappingTest, NumbersOutsideWholeInt64AreRefusedAndWriteNothing) {
    run("CREATE TABLE t (v)");
    struct Case {
        const char* name;
        const char* param;
    } cases[] = {
        {"fraction", "1.5"},
        {"just above int64", "9223372036854775808"},
        {"just below int64", "-9223372036854775809"},
        {"huge float", "1e300"},
        {"float beyond exact whole numbers", "1e17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out =
            store.execute(db, "INSERT INTO t VALUES (?1)", Json::array({Json::parse(c.param)}));
        ASSERT_FALSE(out.ok());
        // The message prints the number as dump() writes it, which may differ from the spelling in
        // the table, so the expected text is built the same way.
        EXPECT_EQ(out.error(), "Unsupported number " + Json::parse(c.param).dump() +
                                   " for parameter 1: only whole numbers from "
                                   "-9223372036854775808 to 9223372036854775807 are accepted");
    }
    // Counted after the loop, so a row written by any of the refused inserts would show.
    EXPECT_EQ(rows("SELECT count(*) AS n FROM t")[0]["n"], 0);
}

// 1e999 overflows to infinity, which JSON cannot express, so it arrives as null. A BLOB becomes an
// array of byte values: x'00ff10' gives 0, 255, 16. Bad bytes in TEXT become U+FFFD, written EF BF
// BD. The "B" is a separate literal because a hex escape would otherwise absorb it as another
// digit.
TEST_F(ValueMappingTest, CellsBecomeJsonValues) {
    struct Case {
        const char* name;
        const char* expression;
        Json expected;
    } cases[] = {
        {"NULL", "NULL", nullptr},
        {"INTEGER", "-7", -7},
        {"large INTEGER", "9223372036854775807", Json::parse("9223372036854775807")},
        {"REAL", "1.5", 1.5},
        {"division by zero is NULL", "1 / 0", nullptr},
        {"infinity", "1e999", nullptr},
        {"minus infinity", "-1e999", nullptr},
        {"TEXT", "'Grande section'", "Grande section"},
        {"BLOB bytes", "x'00ff10'", Json::array({0, 255, 16})},
        {"empty BLOB", "x''", Json::array()},
        {"stray byte in TEXT", "CAST(x'41ff42' AS TEXT)",
         "A\xEF\xBF\xBD"
         "B"},
        {"truncated sequence at the end", "CAST(x'41e282' AS TEXT)", "A\xEF\xBF\xBD"},
        {"encoded surrogate", "CAST(x'eda080' AS TEXT)", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"valid four-byte sequence", "CAST(x'f09f9880' AS TEXT)", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expression is spliced into the SQL rather than bound, so SQLite itself produces the
        // cell and its type.
        Json got = rows(std::string("SELECT ") + c.expression + " AS v");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], Json({{"v", c.expected}}));
        // Whatever the bytes, the answer must serialise without throwing.
        EXPECT_NO_THROW(got.dump());
    }
}

// A later column whose name differs only in ASCII case keeps its own key but takes the first one's
// value: Id = 1 and ID = 2 give 1 under both keys. Exact duplicates share a single key.
TEST_F(ValueMappingTest, EqualColumnNamesTakeTheFirstValue) {
    struct Case {
        const char* name;
        const char* query;
        Json expected;
    } cases[] = {
        {"same name twice", "SELECT 1 AS id, 2 AS id", {{"id", 1}}},
        {"names differing in case", "SELECT 1 AS Id, 2 AS ID", {{"Id", 1}, {"ID", 1}}},
        {"case twin after another column",
         "SELECT 1 AS a, 2 AS b, 3 AS A",
         {{"a", 1}, {"b", 2}, {"A", 1}}},
        {"non-ASCII letters are not folded", "SELECT 1 AS \"é\", 2 AS \"É\"", {{"é", 1}, {"É", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(c.query), Json::array({c.expected}));
    }
}

// Both id columns come back under the same name. classroom.id is selected first, so the row holds
// c1 and s1 does not appear.
TEST_F(ValueMappingTest, JoinOfTwoIdColumnsKeepsTheFirstTablesValue) {
    run("CREATE TABLE classroom (id TEXT, name TEXT)");
    run("CREATE TABLE student (id TEXT, classroom TEXT)");
    run("INSERT INTO classroom VALUES ('c1', 'MS')");
    run("INSERT INTO student VALUES ('s1', 'c1')");
    Json got = rows(
        "SELECT classroom.id, student.id, name FROM classroom JOIN student ON "
        "student.classroom = classroom.id");
    EXPECT_EQ(got, Json::parse(R"([{"id": "c1", "name": "MS"}])"));
}

// A value used in a WHERE clause must be converted exactly as it was when inserted, or equality
// would miss the row.
TEST_F(ValueMappingTest, BooleanAndObjectParametersCompareAsStored) {
    run("CREATE TABLE student_skill (id TEXT, valid INTEGER, data TEXT)");
    run("INSERT INTO student_skill VALUES (?1, ?2, ?3)",
        Json::array({"a", true, Json::parse(R"({"valid":true,"comment":""})")}));
    run("INSERT INTO student_skill VALUES ('b', 0, NULL)");

    EXPECT_EQ(rows("SELECT id FROM student_skill WHERE valid = ?1", Json::array({true})),
              Json::parse(R"([{"id": "a"}])"));
    EXPECT_EQ(rows("SELECT data FROM student_skill WHERE id = 'a'"),
              Json::parse(R"([{"data": "{\"comment\":\"\",\"valid\":true}"}])"));
    // The spacing differs from the inserted object, but both reduce to the text
    // {"comment":"","valid":true}, so they match. Row b holds NULL, which equals nothing.
    EXPECT_EQ(rows("SELECT id FROM student_skill WHERE data = ?1",
                   Json::array({Json::parse(R"({"valid": true, "comment": ""})")})),
              Json::parse(R"([{"id": "a"}])"));
    EXPECT_EQ(rows("SELECT count(*) AS n FROM student_skill")[0]["n"], 2);
}

// Bytes that begin a valid sequence but are cut short share one replacement: F0 9F 98 before "a"
// gives a single U+FFFD. Bytes that cannot start or continue a valid sequence are replaced one by
// one, so F4 90 80 80 gives four, as F4 allows only 80 to 8F next.
TEST(ToValidUtf8, ReplacesEachMaximalIllFormedPart) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"ASCII", "abc", "abc"},
        {"two-byte", "\xC3\xA9", "\xC3\xA9"},
        {"overlong two-byte lead", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong three-byte", "\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"truncated four-byte then ASCII",
         "\xF0\x9F\x98"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {"lone continuation",
         "a\x80"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"embedded NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing std::string values includes their length, so the text after an embedded NUL
        // counts too.
        EXPECT_EQ(to_valid_utf8(c.input), c.expected);
    }
}

}  // namespace
}  // namespace tamarel::store::testing
