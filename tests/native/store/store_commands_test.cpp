/*
 * Sends store commands by name with JSON arguments through a Dispatcher and checks the outcome
 * that comes back. The fixture gives each test a fresh temporary folder and registers the
 * commands, and its helper turns the callback answer into a plain return value. Refused arguments
 * are compared by their full error text, while accepted ones are checked by their results and by
 * the database file on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "command_table.h"
#include "dispatcher.h"

namespace tamarel {
namespace {

// Calls the bridge as the channel does and waits for the answer.
class StoreCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and dir is taken from it only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tamarel-cmds-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        register_store_commands(dispatcher);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Blocks on the future until the callback has delivered its Outcome. That wait is what makes
    // capturing the local promise by reference valid: the function cannot return before the answer
    // is set. A command that never answered would hang the test here.
    Outcome call(const std::string& name, const Json& args) {
        std::promise<Outcome> answer;
        dispatcher.dispatch("plugin:sqlite-store|" + name, args, CallContext{},
                            [&](Outcome o) { answer.set_value(std::move(o)); });
        return answer.get_future().get();
    }

    std::filesystem::path dir;
    Dispatcher dispatcher{1};
};

TEST_F(StoreCommandsTest, OptionsOfTheWrongTypeFailBeforeAnythingIsOpened) {
    const std::string path = (dir / "db.sqlite").string();
    struct Case {
        const char* name;
        Json args;
        std::string error;  // empty: opens
    } cases[] = {
        {"empty options", {{"dbPath", path}, {"options", Json::object()}}, ""},
        {"null option", {{"dbPath", path}, {"options", {{"disable_foreign_keys", nullptr}}}}, ""},
        {"unknown member ignored", {{"dbPath", path}, {"options", {{"other", "x"}}}}, ""},
        {"text option",
         {{"dbPath", path}, {"options", {{"disable_foreign_keys", "yes"}}}},
         "invalid args `disable_foreign_keys` for command `plugin:sqlite-store|open`: expected a "
         "boolean"},
        {"missing options",
         {{"dbPath", path}},
         "invalid args `options` for command `plugin:sqlite-store|open`: missing required key "
         "options"},
        {"path that is not a text",
         {{"dbPath", 3}, {"options", Json::object()}},
         "invalid args `dbPath` for command `plugin:sqlite-store|open`: expected a text"},
        // SQLite would open the file named by the text before the NUL.
        {"path holding a NUL",
         {{"dbPath", path + std::string(1, '\0') + ".other"}, {"options", Json::object()}},
         "invalid args `dbPath` for command `plugin:sqlite-store|open`: a path cannot hold a NUL "
         "character"},
    };
    // The error text selects the branch. In the refused cases the message must name the faulty
    // argument and the full command, for instance `dbPath` when the number 3 is passed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file left by an earlier accepted case; otherwise the existence checks below
        // would see that file instead of this case's effect.
        std::filesystem::remove(path);
        Outcome out = call("open", c.args);
        if (c.error.empty()) {
            ASSERT_TRUE(out.ok()) << out.error();
            EXPECT_EQ(out.value(), true);
            EXPECT_TRUE(std::filesystem::exists(path));
            // Closes the database so that the next case starts with nothing open on the same path.
            ASSERT_TRUE(call("close", {{"dbPath", path}}).ok());
        } else {
            ASSERT_FALSE(out.ok());
            EXPECT_EQ(out.error(), c.error);
            // No file on disk shows that the arguments were refused before SQLite could create
            // one.
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

// The steps build on each other: execute creates the table, batch fills it, set_pragma writes 5,
// and one select reads both effects back.
TEST_F(StoreCommandsTest, StatementCommandsReadTheirArguments) {
    const std::string path = (dir / "db.sqlite").string();
    ASSERT_TRUE(call("open", {{"dbPath", path}, {"options", Json::object()}}).ok());
    ASSERT_TRUE(call("execute",
                     {{"dbPath", path}, {"query", "CREATE TABLE t (v)"}, {"params", Json::array()}})
                    .ok());
    // Each batch entry is a pair of query text and parameter list, so ?1 takes the value 1 here.
    ASSERT_TRUE(
        call("batch", {{"dbPath", path},
                       {"queries", Json::parse(R"json([["INSERT INTO t VALUES (?1)", [1]]])json")}})
            .ok());
    ASSERT_TRUE(call("set_pragma", {{"dbPath", path}, {"key", "user_version"}, {"value", 5}}).ok());
    Outcome rows =
        call("select",
             {{"dbPath", path},
              {"query", "SELECT v, (SELECT user_version FROM pragma_user_version) AS u FROM t"},
              {"params", Json::array()}});
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_EQ(rows.value(), Json::parse(R"([{"u": 5, "v": 1}])"));

    // Leaving out params is an error, not a shorthand for an empty list.
    Outcome missing = call("select", {{"dbPath", path}, {"query", "SELECT 1"}});
    EXPECT_EQ(
        missing.error(),
        "invalid args `params` for command `plugin:sqlite-store|select`: missing required key "
        "params");
    Outcome no_value = call("set_pragma", {{"dbPath", path}, {"key", "user_version"}});
    EXPECT_EQ(no_value.error(),
              "invalid args `value` for command `plugin:sqlite-store|set_pragma`: missing required "
              "key value");
}

TEST_F(StoreCommandsTest, LoadUsesTheApplicationDataDirectory) {
    const auto data_home = dir / "xdg-data";
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards previous serves
    // only to tell whether the variable was set at all.
    std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    Outcome out = call("load", {{"options", Json::object()}});
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // leak the changed variable into later tests. An unset variable is unset again, not made
    // empty.
    if (previous)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    ASSERT_TRUE(out.ok()) << out.error();
    const std::string expected = (data_home / "fr.tamarel-app" / "store.sqlite").string();
    EXPECT_EQ(out.value(), expected);
    EXPECT_TRUE(std::filesystem::exists(expected));
    // The path returned by load also works as dbPath for later commands.
    EXPECT_TRUE(
        call("select",
             {{"dbPath", expected}, {"query", "SELECT 1 AS one"}, {"params", Json::array()}})
            .ok());
}

}  // namespace
}  // namespace tamarel
