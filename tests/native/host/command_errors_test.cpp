// How the command channel answers calls it cannot run: unknown names and
// missing or mistyped arguments, and that nothing runs in those cases.
#include "host_test_support.h"

namespace tamarel::testing {
namespace {

using CommandErrors = HostTest;

TEST_F(CommandErrors, UnknownCommandIsNamedInTheError) {
    // `readtextfile` differs from a real command only in its capitals, so names must match
    // exactly. The empty name is answered like the others, which leaves two spaces in a row in the
    // message.
    for (std::string name : {"nope", "readtextfile", "plugin:log|debug", ""}) {
        SCOPED_TRACE(name);
        Outcome o = call(name, Json::object());
        ASSERT_FALSE(o.ok());
        EXPECT_EQ(o.error(), "command " + name + " not found");
    }
}

// One faulty call and the argument its error has to name.
struct ArgumentCase {
    const char* label;
    const char* command;
    Json args;
    const char* argument;  // must appear in the error, as must the command
};

TEST_F(CommandErrors, MissingOrMistypedArgumentNamesArgumentAndCommand) {
    // Most rows have a single fault, so the error can only be about that argument. The values sit
    // just outside what is allowed where there is a range: 256 is one more than a byte holds, and
    // log level 6 is one above the highest. This test creates no client, yet the requests must
    // fail on their own arguments. The empty path given to `resolvePath` is a text and so no
    // fault; the error is about `directory`.
    const ArgumentCase cases[] = {
        {"path missing", "readTextFile", Json::object(), "path"},
        {"path not text", "readTextFile", {{"path", 12}}, "path"},
        {"dir not a number", "readTextFile", {{"path", "a"}, {"options", {{"dir", "21"}}}}, "dir"},
        {"options not an object", "exists", {{"path", "a"}, {"options", 3}}, "options"},
        {"contents missing", "writeFile", {{"path", "/tmp/x"}}, "contents"},
        {"contents not bytes",
         "writeFile",
         {{"path", "/tmp/x"}, {"contents", {1, 256}}},
         "contents"},
        {"contents holds text", "writeFile", {{"path", "/tmp/x"}, {"contents", {"a"}}}, "contents"},
        {"recursive not boolean",
         "createDir",
         {{"path", "/tmp/x"}, {"options", {{"recursive", "yes"}}}},
         "recursive"},
        {"newPath missing", "renameFile", {{"oldPath", "/a"}}, "newPath"},
        {"directory missing", "resolvePath", {{"path", ""}}, "directory"},
        {"directory fractional", "resolvePath", {{"path", ""}, {"directory", 21.5}}, "directory"},
        {"paths not texts", "join", {{"paths", {"a", 1}}}, "paths"},
        {"paths missing", "join", Json::object(), "paths"},
        {"extname path missing", "extname", Json::object(), "path"},
        {"emit without event", "emit", {{"payload", 1}}, "event"},
        {"open without path", "open", Json::object(), "path"},
        {"request without client", "httpRequest", {{"options", {{"url", "x"}}}}, "client"},
        {"request without url", "httpRequest", {{"client", 1}, {"options", Json::object()}}, "url"},
        {"response type unknown",
         "httpRequest",
         {{"client", 1}, {"options", {{"url", "x"}, {"responseType", 4}}}},
         "responseType"},
        {"log level missing", "plugin:log|log", {{"message", "m"}}, "level"},
        {"log level out of range", "plugin:log|log", {{"level", 6}, {"message", "m"}}, "level"},
        {"log message not text", "plugin:log|log", {{"level", 5}, {"message", 5}}, "message"},
        {"dropClient without client", "dropClient", Json::object(), "client"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome o = call(c.command, c.args);
        ASSERT_FALSE(o.ok());
        // Looks only for the two names inside the message; the full wording is compared in the
        // test of refused paths below.
        EXPECT_NE(o.error().find(c.argument), std::string::npos) << o.error();
        EXPECT_NE(o.error().find(c.command), std::string::npos) << o.error();
    }
}

TEST_F(CommandErrors, FaultyArgumentsRunNothing) {
    const std::string target = (root_ / "made").string();
    // Each entry is a JSON array with the command in c[0] and its arguments in c[1]. Good values
    // stand beside the faulty ones: in `{104, -1}` the first byte is fine, so a command that wrote
    // while still reading its arguments would leave a file behind.
    const Json calls[] = {
        {"writeFile", {{"path", target}, {"contents", {104, -1}}}},
        {"writeFile", {{"path", target}, {"contents", {104}}, {"options", {{"dir", true}}}}},
        {"createDir", {{"path", target}, {"options", {{"recursive", 1}}}}},
        {"createDir", {{"path", target}, {"options", {{"dir", "21"}, {"recursive", true}}}}},
        {"emit", {{"event", "has space"}, {"payload", 1}}},
        {"emit", {{"event", ""}, {"payload", 1}}},
        {"plugin:log|log", {{"level", 0}, {"message", "m"}}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.dump());
        EXPECT_FALSE(call(c[0], c[1]).ok());
    }
    // Checked once after all the calls, since they share one target: none may have created it, and
    // no event may have reached the host.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(emitted_.empty());
}

// The system reads a path up to its first NUL, and a relative path from the
// folder the program was started in: either would make a call write a file
// it does not name. Both are refused before anything runs.
TEST_F(CommandErrors, PathsThatNameAnotherFileAreRefused) {
    // The NUL is added as a string of length one, because a literal would end at it. Read in full,
    // the path leads back to kept.txt in root_; read up to the NUL, it names x there.
    const std::string cut = (root_ / "x").string() + std::string(1, '\0') + "/../kept.txt";
    struct Case {
        const char* label;
        const char* command;
        Json args;
        const char* error;
    };
    // A NUL is reported as a fault of the argument, with its name and the command's. The error for
    // a relative path names neither.
    const Case cases[] = {
        {"write through a NUL",
         "writeFile",
         {{"path", cut}, {"contents", {104}}},
         "invalid args `path` for command `writeFile`: a path cannot hold a NUL character"},
        {"directory through a NUL",
         "createDir",
         {{"path", cut}, {"options", {{"recursive", true}}}},
         "invalid args `path` for command `createDir`: a path cannot hold a NUL character"},
        {"rename onto a NUL",
         "renameFile",
         {{"oldPath", (root_ / "kept.txt").string()}, {"newPath", cut}},
         "invalid args `newPath` for command `renameFile`: a path cannot hold a NUL character"},
        {"relative write",
         "writeFile",
         {{"path", "x"}, {"contents", {104}}},
         "a path must be absolute when no base directory is given"},
        {"relative rename",
         "renameFile",
         {{"oldPath", "kept.txt"}, {"newPath", (root_ / "y").string()}},
         "a path must be absolute when no base directory is given"},
        {"relative read",
         "readTextFile",
         {{"path", "kept.txt"}},
         "a path must be absolute when no base directory is given"},
    };
    // Gives the renames a source that exists, so that only the path under test can make them fail.
    write_bytes(root_ / "kept.txt", "kept");
    const auto before = tree();
    std::filesystem::path cwd = std::filesystem::current_path();
    // From here a relative path would resolve inside root_: `kept.txt` would be found and `x`
    // would be written where the comparison with `before` can see it.
    std::filesystem::current_path(root_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome o = call(c.command, c.args);
        ASSERT_FALSE(o.ok());
        EXPECT_EQ(o.error(), c.error);
    }
    // The working folder belongs to the whole process, so later tests would otherwise start in
    // root_.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(tree(), before);
    // The content is compared on its own, so the check does not rest on what tree() records.
    EXPECT_EQ(read_bytes(root_ / "kept.txt"), "kept");
    // With a base directory, a relative path is the base's.
    EXPECT_TRUE(call("exists", {{"path", "kept.txt"}, {"options", {{"dir", 21}}}}).ok());
}

TEST_F(CommandErrors, EmitReachesTheHostWithSenderAndPayload) {
    // Nested values, a list and a letter outside ASCII must all arrive unchanged.
    Json payload = {{"student", {{"name", "Zoé"}}}, {"list", {1, 2}}};
    ASSERT_TRUE(call("emit", {{"event", "print-data"}, {"payload", payload}}).ok());
    // A null payload is accepted, and the event still counts as sent.
    ASSERT_TRUE(call("emit", {{"event", "get-print-data"}, {"payload", nullptr}}).ok());
    ASSERT_EQ(emitted_.size(), 2u);
    // The call does not give a sender; `main` is added on the way to the host.
    EXPECT_EQ(emitted_[0],
              (Json{{"event", "print-data"}, {"payload", payload}, {"sender", "main"}}));
    EXPECT_EQ(emitted_[1]["payload"], nullptr);
}

TEST_F(CommandErrors, FixedAnswers) {
    // The program's version (from the build) is the one the pages' package carries.
    std::ifstream package(TAMAREL_SOURCE_DIR "/package.json");
    // Parsing throws when the package file cannot be read, which fails the test.
    EXPECT_EQ(call("getAppVersion", Json::object()).value(), Json::parse(package)["version"]);
    EXPECT_EQ(call("platform", Json::object()).value(), "linux");
    Outcome first = call("createClient", Json::object());
    // Null options count as none.
    Outcome second = call("createClient", {{"options", nullptr}});
    ASSERT_TRUE(first.ok() && second.ok());
    // Each call makes a client of its own, so dropping the first cannot be mistaken for dropping
    // the second.
    EXPECT_NE(first.value(), second.value());
    EXPECT_TRUE(call("dropClient", {{"client", first.value()}}).ok());
    // The request has its url and method, so the dropped client is its only fault. The value of a
    // dropped client must stay unknown even while another client is still there.
    Outcome dropped = call(
        "httpRequest",
        {{"client", first.value()}, {"options", {{"url", "https://x.y/"}, {"method", "GET"}}}});
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.error(), "unknown HTTP client");
}

}  // namespace
}  // namespace tamarel::testing
