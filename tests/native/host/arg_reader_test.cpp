// How one call's arguments are read: the first fault wins, nested objects
// share it, and the wording names the argument and the command.
#include "arg_reader.h"

#include <gtest/gtest.h>

namespace tamarel {
namespace {

// Reads a small struct the way a command would: a text, an optional object
// with a whole number and a boolean inside.
std::string read_all(const Json& args) {
    ArgReader r(args, "cmd");
    r.text("path");
    ArgReader options = r.optional_object("options");
    options.optional_integer("dir");
    options.optional_boolean("recursive");
    return r.failed() ? r.error() : "";
}

TEST(ArgReader, FirstFaultOfTheCallWinsWhereverItIs) {
    struct Case {
        const char* label;
        Json args;
        std::string error;
    } cases[] = {
        {"all good", {{"path", "a"}, {"options", {{"dir", 21}, {"recursive", true}}}}, ""},
        {"whole number written with a point", {{"path", "a"}, {"options", {{"dir", 21.0}}}}, ""},
        {"options null", {{"path", "a"}, {"options", nullptr}}, ""},
        {"args not an object", Json(),
         "invalid args `path` for command `cmd`: missing required key path"},
        {"top-level fault first",
         {{"path", 1}, {"options", {{"dir", "x"}}}},
         "invalid args `path` for command `cmd`: expected a text"},
        {"nested fault fails the call",
         {{"path", "a"}, {"options", {{"dir", 1.5}}}},
         "invalid args `dir` for command `cmd`: expected a whole number"},
        {"first nested fault kept",
         {{"path", "a"}, {"options", {{"dir", "x"}, {"recursive", 1}}}},
         "invalid args `dir` for command `cmd`: expected a whole number"},
        {"options of the wrong type",
         {{"path", "a"}, {"options", 3}},
         "invalid args `options` for command `cmd`: expected an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(read_all(c.args), c.error);
    }
}

TEST(ArgReader, ChecksOfTheStructUseTheSameFailure) {
    // The reader keeps a pointer to the arguments: they must outlive it.
    const Json args{{"level", 9}};
    ArgReader r(args, "log", "main");
    EXPECT_EQ(r.window(), "main");
    ArgReader nested = r.optional_object("options");
    nested.fail("level", "expected a level from 1 to 5");
    r.refuse("ignored: a fault is already kept");
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.error(), "invalid args `level` for command `log`: expected a level from 1 to 5");
}

}  // namespace
}  // namespace tamarel
