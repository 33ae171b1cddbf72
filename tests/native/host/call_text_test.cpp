// How a call's text is read, in the window's channel and in the command
// runner: careless or hostile text gets an error answer, never a crash.
#include "call_text.h"

#include <cstdio>

#include "host_test_support.h"

namespace tamarel::testing {
namespace {

// Arrays one inside the other, the innermost empty: nested(3) is `[[[]]]`.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseCall, ReadsTheCallOrSaysWhyItIsRefused) {
    struct Case {
        const char* name;
        std::string text;
        Json id;
        const char* cmd;
        Json args;
        const char* error;
    };
    // The call object and `args` take two levels themselves, so nested(126) reaches 128 and
    // passes, while nested(127) reaches 129 and is refused. The escaped quote in the bracket text
    // checks that the text is not taken to end there.
    const Case cases[] = {
        {"a call",
         R"({"id": 7, "cmd": "exists", "args": {"path": "/a"}})",
         7,
         "exists",
         {{"path", "/a"}},
         ""},
        {"no args", R"({"cmd": "platform"})", nullptr, "platform", Json::object(), ""},
        {"null args", R"({"cmd": "platform", "args": null})", nullptr, "platform", Json::object(),
         ""},
        {"args at the depth bound",
         R"({"cmd": "emit", "args": {"payload": )" + nested(126) + "}}",
         nullptr,
         "emit",
         {{"payload", Json::parse(nested(126))}},
         ""},
        {"brackets in texts do not count",
         R"({"cmd": "emit", "args": {"payload": ")" + std::string(500, '[') + R"(\"{"}})",
         nullptr,
         "emit",
         {{"payload", std::string(500, '[') + "\"{"}},
         ""},
        {"args past the depth bound",
         R"({"id": 1, "cmd": "emit", "args": {"payload": )" + nested(127) + "}}", 1, "", nullptr,
         "invalid command call: nested deeper than 128 levels"},
        {"a hundred thousand arrays",
         R"({"cmd": "x", "args": {"a": )" + nested(100000) + R"(}, "id": 2})", 2, "", nullptr,
         "invalid command call: nested deeper than 128 levels"},
        {"cmd a number", R"({"id": 3, "cmd": 12, "args": {}})", 3, "", nullptr,
         "invalid command call: `cmd` is not a text"},
        {"no cmd", R"({"id": "a"})", "a", "", nullptr, "invalid command call: `cmd` is not a text"},
        {"args a list", R"({"id": 4, "cmd": "exists", "args": ["/a"]})", 4, "exists", nullptr,
         "invalid command call: `args` is not an object"},
        {"not an object", R"(["exists"])", nullptr, "", nullptr,
         "invalid command call: not an object"},
        {"not JSON", R"({"cmd": "exists", )", nullptr, "", nullptr,
         "invalid command call: not JSON"},
        {"empty", "", nullptr, "", nullptr, "invalid command call: not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallText call = parse_call(c.text);
        EXPECT_EQ(call.error, c.error);
        // Compared for refused calls too, so that an error can be matched to its call. The id is
        // found even when it comes after the part nested too deeply; it is null when the text is
        // not a JSON object.
        EXPECT_EQ(call.id, c.id);
        // A refused call is judged by its error and id alone; the `cmd` and `args` columns of
        // those rows are not compared.
        if (call.ok()) {
            EXPECT_EQ(call.cmd, c.cmd);
            EXPECT_EQ(call.args, c.args);
        }
    }
}

// The command runner answers every line, malformed ones included, and goes on.
TEST_F(HostTest, CommandRunnerAnswersMalformedCallsAndGoesOn) {
    const auto input = root_ / "calls.txt";
    const auto output = root_ / "answers.txt";
    // Two bad calls come first, so the answer to the third proves that the runner read on.
    write_bytes(input, R"({"id": 1, "cmd": "emit", "args": {"event": "e", "payload": )" +
                           nested(100000) + "}}\n" + R"({"id": 2, "cmd": 7})" + "\n" +
                           R"({"id": 3, "cmd": "platform"})" + "\n");
    // The single quotes let the paths hold spaces, but not a single quote.
    const std::string command = std::string("'") + TAMAREL_BUILD_DIR + "/tamarel-cmd' < '" +
                                input.string() + "' > '" + output.string() + "'";
    // Malformed calls must not change the exit status; a crash would make it nonzero.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<Json> answers;
    const std::string text = read_bytes(output);
    // Takes only lines ended by a newline; a last piece without one is left out.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        // Parsing without exceptions turns a line that is not JSON into a value that is no object,
        // so other output is passed over instead of ending the test.
        Json line = Json::parse(text.substr(start, end - start), nullptr, false);
        if (line.is_object() && line.contains("id")) answers.push_back(line);
    }
    // The answers must come in the order of the calls.
    EXPECT_EQ(answers,
              (std::vector<Json>{
                  {{"id", 1}, {"error", "invalid command call: nested deeper than 128 levels"}},
                  {{"id", 2}, {"error", "invalid command call: `cmd` is not a text"}},
                  {{"id", 3}, {"ok", "linux"}},
              }));
}

}  // namespace
}  // namespace tamarel::testing
