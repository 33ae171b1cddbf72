/*
 * Checks what execute, select, batch and set_pragma answer, with exact error texts, and what they
 * leave in the database. Each test starts with an empty classroom table made by SetUp().
 * Parameters come as one array, either the values of a single row or, when its first element is an
 * array, a list of rows to run in one transaction. Failure tests often read the table again,
 * because a failed call must also leave nothing half written and no transaction open.
 */
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tamarel::store::testing {
namespace {

class StatementsTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        run("CREATE TABLE classroom (id TEXT PRIMARY KEY, name TEXT NOT NULL, year TEXT, "
            "archived INTEGER)");
    }
    // Sorted by rowid, which here follows the order of insertion, so the expected lists are in the
    // order the rows were written.
    Json classroom_ids() { return rows("SELECT id FROM classroom ORDER BY rowid"); }
};

TEST_F(StatementsTest, EachFailureAnswersItsText) {
    const std::string missing = (dir / "other.sqlite").string();
    struct Case {
        const char* name;
        // Wrapped in a function so that the call runs inside the loop, under its own trace, and
        // not while the table is being built.
        std::function<Outcome()> call;
        std::string expected;
    } cases[] = {
        {"execute on a path never opened",
         [&] { return store.execute(missing, "SELECT 1", Json::array()); },
         "Not connected to " + missing},
        {"select on a path never opened",
         [&] { return store.select(missing, "SELECT 1", Json::array()); },
         "Not connected to " + missing},
        {"batch on a path never opened", [&] { return store.batch(missing, Json::array()); },
         "Not connected to " + missing},
        {"set_pragma on a path never opened",
         [&] { return store.set_pragma(missing, "user_version", 1); },
         "Not connected to " + missing},
        {"close on a path never opened", [&] { return store.close(missing); },
         "Not connected to " + missing},
        {"two statements",
         [&] {
             return store.execute(db, "DELETE FROM classroom; DELETE FROM classroom",
                                  Json::array());
         },
         "Multiple statements provided"},
        {"two statements in select",
         [&] { return store.select(db, "SELECT 1; SELECT 2", Json::array()); },
         "Multiple statements provided"},
        {"execute of a query with rows",
         [&] { return store.execute(db, "SELECT 1", Json::array()); },
         "Execute returned results - did you mean to call query?"},
        {"too few parameters",
         [&] {
             // The highest placeholder is ?4, so four values are needed and two are given.
             return store.execute(db, "INSERT INTO classroom VALUES (?1, ?2, ?3, ?4)",
                                  Json::array({"a", "b"}));
         },
         "Wrong number of parameters passed to query. Got 2, needed 4"},
        {"too many parameters",
         [&] {
             // Five values are passed but the text says 3: the number reported is the first one
             // beyond what the statement takes, not the length of the array. For the same reason,
             // one value for a statement that takes none is reported as 1.
             return store.select(db, "SELECT ?1, ?2", Json::array({1, 2, 3, 4, 5}));
         },
         "Wrong number of parameters passed to query. Got 3, needed 2"},
        {"parameters for a statement that takes none",
         [&] { return store.select(db, "SELECT 1", Json::array({1})); },
         "Wrong number of parameters passed to query. Got 1, needed 0"},
        {"syntax error", [&] { return store.execute(db, "SELEC 1", Json::array()); },
         "near \"SELEC\": syntax error"},
        {"missing table", [&] { return store.select(db, "SELECT * FROM nope", Json::array()); },
         "no such table: nope"},
        {"constraint",
         [&] {
             // The id is given and the name is left out, so the NOT NULL rule on name is the one
             // that fails.
             return store.execute(db, "INSERT INTO classroom (id) VALUES ('x')", Json::array());
         },
         "NOT NULL constraint failed: classroom.name"},
        {"pragma name that is not a name",
         [&] { return store.set_pragma(db, "user_version = 7; --", 3); },
         "Invalid pragma name: user_version = 7; --"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = c.call();
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), c.expected);
    }
    // None of these failures may leave the registry locked or the connection
    // inside a transaction.
    run("INSERT INTO classroom VALUES ('after', 'PS', '2024', 0)");
    EXPECT_EQ(classroom_ids(), Json::parse(R"json([{"id": "after"}])json"));
    EXPECT_EQ(rows("PRAGMA user_version"), Json::parse(R"json([{"user_version": 0}])json"));
}

TEST_F(StatementsTest, SingleRowExecuteAnswersTrueWhateverItChanges) {
    Outcome inserted = store.execute(db, "INSERT INTO classroom VALUES (?1, ?2, ?3, false)",
                                     Json::array({"c1", "Moyenne section", "2024-2025"}));
    ASSERT_TRUE(inserted.ok()) << inserted.error();
    EXPECT_EQ(inserted.value(), true);
    // The word false in the statement is stored as the integer 0, and it is read back as a number.
    EXPECT_EQ(rows("SELECT archived FROM classroom"), Json::parse(R"json([{"archived": 0}])json"));

    // No row has this id, and the answer is still true: it says that the statement ran, not that
    // it changed something.
    Outcome deleted =
        store.execute(db, "DELETE FROM classroom WHERE id = ?1", Json::array({"none"}));
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(deleted.value(), true);
}

TEST_F(StatementsTest, TrailingBlanksAndCommentsAreOneStatement) {
    // A comment, blanks and a lone semicolon after the first statement do not count as a second
    // one. "Multiple statements provided" is kept for text that holds another real statement.
    run("INSERT INTO classroom VALUES ('a', 'PS', '', 0);  -- first classroom\n ; ");
    EXPECT_EQ(rows("SELECT id FROM classroom; /* done */"),
              Json::parse(R"json([{"id": "a"}])json"));
    // A text of blanks holds no statement at all; select answers an empty array rather than an
    // error.
    EXPECT_EQ(rows("  "), Json::array());
}

TEST_F(StatementsTest, ExecuteRefusesReturningBeforeWriting) {
    // SQLite makes all the changes of an INSERT with RETURNING during the first step, before it
    // hands out a row. The refusal must therefore come before that step; waiting for a row to
    // appear would be too late, and the table would no longer be empty.
    Outcome out = store.execute(db, "INSERT INTO classroom VALUES ('r', 'GS', '', 0) RETURNING id",
                                Json::array());
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "Execute returned results - did you mean to call query?");
    EXPECT_EQ(classroom_ids(), Json::array());
}

TEST_F(StatementsTest, MultiRowExecuteIsAllOrNothing) {
    const std::string insert = "INSERT INTO classroom VALUES (?1, ?2, ?3, ?4)";
    // In the failing cases the first row is good and the fault is in the second, so an empty table
    // afterwards proves that the first row was not kept. Positions in the messages count from 1:
    // "b" is element 2, and 0.5 is parameter 4 of its row.
    struct Case {
        const char* name;
        Json params;
        std::string error;  // empty: succeeds
        Json ids_after;
    } cases[] = {
        {"every row written", Json::parse(R"json([["a","PS","",0],["b","MS","",0]])json"), "",
         Json::parse(R"json([{"id":"a"},{"id":"b"}])json")},
        {"second row violates the key", Json::parse(R"json([["a","PS","",0],["a","MS","",0]])json"),
         "UNIQUE constraint failed: classroom.id", Json::array()},
        {"later element is not an array", Json::parse(R"json([["a","PS","",0],"b"])json"),
         "Multi-row parameters: element 2 is not an array of values", Json::array()},
        {"fraction in a later row", Json::parse(R"json([["a","PS","",0],["b","MS","",0.5]])json"),
         "Unsupported number 0.5 for parameter 4: only whole numbers from "
         "-9223372036854775808 to 9223372036854775807 are accepted",
         Json::array()},
        {"wrong count in a later row", Json::parse(R"json([["a","PS","",0],["b","MS"]])json"),
         "Wrong number of parameters passed to query. Got 2, needed 4", Json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the next case use the id "a" again. It also matters that the case before left no
        // transaction open, since a multi-row call starts its own and would then be refused.
        run("DELETE FROM classroom");
        Outcome out = store.execute(db, insert, c.params);
        if (c.error.empty()) {
            ASSERT_TRUE(out.ok()) << out.error();
            EXPECT_EQ(out.value(), true);
        } else {
            ASSERT_FALSE(out.ok());
            EXPECT_EQ(out.error(), c.error);
        }
        EXPECT_EQ(classroom_ids(), c.ids_after);
    }
}

TEST_F(StatementsTest, FirstElementDecidesTheForm) {
    run("CREATE TABLE doc (body TEXT)");
    // A single-row call whose first value is an array is taken row by row.
    Outcome out =
        store.execute(db, "INSERT INTO doc VALUES (?1)", Json::parse(R"json([[1, 2]])json"));
    ASSERT_FALSE(out.ok());
    // [[1, 2]] is read as one row of two values, hence "Got 2" for a statement with one parameter.
    // Taken as a single value, the inner array would have fitted.
    EXPECT_EQ(out.error(), "Wrong number of parameters passed to query. Got 2, needed 1");
    // After a first plain value, later arrays are values bound as JSON text.
    run("INSERT INTO doc VALUES (?1 || ?2)", Json::parse(R"json(["x", [1, 2]])json"));
    // The array is written as compact JSON, without the space it had in the input, and then joined
    // to "x" as ordinary text.
    EXPECT_EQ(rows("SELECT body FROM doc"), Json::parse(R"json([{"body": "x[1,2]"}])json"));
}

TEST_F(StatementsTest, MultiRowCallLeavesAnOpenTransactionOfTheCallerAlone) {
    // This transaction stays open on the store's connection across the following calls.
    run("BEGIN");
    run("INSERT INTO classroom VALUES ('mine', 'PS', '', 0)");
    Outcome out = store.execute(db, "INSERT INTO classroom VALUES (?1, ?2, ?3, ?4)",
                                Json::parse(R"json([["a","PS","",0]])json"));
    ASSERT_FALSE(out.ok());
    // Even a list with a single row starts a transaction, so SQLite refuses it here. The failed
    // call must not answer this with a rollback, which would end the caller's transaction and lose
    // the row "mine".
    EXPECT_EQ(out.error(), "cannot start a transaction within a transaction");
    // Succeeds only if the caller's transaction is still open, and the check after it shows that
    // "mine" was kept and "a" was never added.
    run("COMMIT");
    EXPECT_EQ(classroom_ids(), Json::parse(R"json([{"id": "mine"}])json"));
}

TEST_F(StatementsTest, BatchRunsEveryPairInOneTransaction) {
    // The pairs run in order on the same data: the update finds the row "a" that the first pair
    // inserted and renames it from PS to MS. A statement without parameters still needs its empty
    // array.
    Json good = Json::parse(R"json([
        ["INSERT INTO classroom VALUES (?1, ?2, ?3, ?4)", ["a", "PS", "", 0]],
        ["UPDATE classroom SET name = ?1 WHERE id = ?2", ["MS", "a"]],
        ["INSERT INTO classroom VALUES ('b', 'GS', '', 1)", []]
    ])json");
    Outcome out = store.batch(db, good);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out.value(), true);
    EXPECT_EQ(rows("SELECT id, name FROM classroom ORDER BY id"),
              Json::parse(R"json([{"id":"a","name":"MS"},{"id":"b","name":"GS"}])json"));

    // Each list begins with a statement that would change the table, by adding "c" or by deleting
    // everything. Finding exactly "a" and "b" afterwards shows that this first change was not
    // kept. These two rows come from the successful batch above and must survive each case for the
    // next one.
    struct Case {
        const char* name;
        Json queries;
        std::string error;
    } failures[] = {
        {"second pair fails",
         Json::parse(R"json([["INSERT INTO classroom VALUES ('c', 'PS', '', 0)", []],
                         ["INSERT INTO classroom VALUES ('a', 'PS', '', 0)", []]])json"),
         "UNIQUE constraint failed: classroom.id"},
        {"pair that is not a pair",
         Json::parse(
             R"json([["INSERT INTO classroom VALUES ('c', 'PS', '', 0)", []], ["DELETE FROM classroom"]])json"),
         "Batch entry 2 is not a pair of a statement text and a parameter array"},
        {"statement yielding rows",
         Json::parse(R"json([["DELETE FROM classroom", []], ["SELECT 1", []]])json"),
         "Execute returned results - did you mean to call query?"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        Outcome failed = store.batch(db, c.queries);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), c.error);
        EXPECT_EQ(rows("SELECT id FROM classroom ORDER BY id"),
                  Json::parse(R"json([{"id":"a"},{"id":"b"}])json"));
    }
}

TEST_F(StatementsTest, SetPragmaWritesTheValueAsJson) {
    Outcome out = store.set_pragma(db, "user_version", 3);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out.value(), true);
    EXPECT_EQ(rows("PRAGMA user_version"), Json::parse(R"json([{"user_version": 3}])json"));

    // A text travels between double quotes, which SQLite reads as the name MEMORY.
    ASSERT_TRUE(store.set_pragma(db, "temp_store", "MEMORY").ok());
    EXPECT_EQ(rows("PRAGMA temp_store"), Json::parse(R"json([{"temp_store": 2}])json"));

    // A name may carry its schema in front, as "main." does here, while a name with blanks and
    // other signs is refused.
    ASSERT_TRUE(store.set_pragma(db, "main.application_id", 42).ok());
    EXPECT_EQ(rows("PRAGMA application_id"), Json::parse(R"json([{"application_id": 42}])json"));

    // A text cannot close its quotes and add a statement of its own.
    Outcome injected = store.set_pragma(db, "temp_store", "x\"; DROP TABLE classroom; --");
    EXPECT_FALSE(injected.ok());
    // Reads the schema itself, since the error alone would not show whether the table is still
    // there.
    EXPECT_EQ(rows("SELECT count(*) AS n FROM sqlite_schema WHERE name = 'classroom'")[0]["n"], 1);
}

TEST_F(StatementsTest, SelectAnswersRowsInOrderOrNothingOnFailure) {
    run("INSERT INTO classroom VALUES (?1, ?2, ?3, ?4)",
        Json::parse(R"json([["b","MS","",0],["a","PS","",0]])json"));
    EXPECT_EQ(rows("SELECT id FROM classroom ORDER BY id DESC"),
              Json::parse(R"json([{"id":"b"},{"id":"a"}])json"));
    EXPECT_EQ(rows("SELECT id FROM classroom WHERE id = ?1", Json::array({"none"})), Json::array());

    // The second row makes the step fail: no partial array is answered.
    Outcome failed = store.select(db,
                                  "SELECT CASE WHEN id = 'a' THEN json('{bad') ELSE id END AS v "
                                  "FROM classroom ORDER BY id DESC",
                                  Json::array());
    // In descending order "b" comes first and takes the ELSE branch, so one good row precedes the
    // failure at "a". The call must then answer only the error and drop the row it had.
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "malformed JSON");
}

}  // namespace
}  // namespace tamarel::store::testing
