/*
 * Checks the text of log records, the handling of an existing log file at start, and the command
 * by which the page writes records. format_line is tested as a pure function of its arguments. The
 * other tests call log::start on a folder of their own first, since records go to the file it
 * opened, and then read Tamarel.log back.
 */
#include "log.h"

#include "host_test_support.h"

namespace tamarel::testing {
namespace {

namespace fs = std::filesystem;
using Logging = HostTest;

TEST(LogLine, FormatIsUtcDateTimeLevelTargetMessage) {
    struct Case {
        long long seconds;
        int level;
        const char* target;
        const char* message;
        const char* expected;
    };
    // The times are seconds since 1970. 1709251199 is the last second of a leap day, and adding 9
    // h, 5 min and 7 s to the start of 2000 shows the padding with zeros. 4102444800 is beyond the
    // signed 32-bit maximum of 2147483647, so a narrower type would give a wrong date.
    const Case cases[] = {
        {0, log::error, "webview", "x", "[1970-01-01][00:00:00][ERROR][webview] x"},
        {1709251199, log::warn, "t", "fin février", "[2024-02-29][23:59:59][WARN][t] fin février"},
        {1735689600, log::info, "src/a.ts:3", "", "[2025-01-01][00:00:00][INFO][src/a.ts:3] "},
        {946684800 + 3600 * 9 + 60 * 5 + 7, log::debug, "", "m",
         "[2000-01-01][09:05:07][DEBUG][] m"},
        {4102444800, log::trace, "z", "far", "[2100-01-01][00:00:00][TRACE][z] far"},
        // A line break would forge a record of its own: it is written escaped.
        {0, log::error, "webview", "a\n[2099-01-01][00:00:00][ERROR][fake] forged",
         "[1970-01-01][00:00:00][ERROR][webview] a\\n[2099-01-01][00:00:00][ERROR][fake] forged"},
        {0, log::warn, "t\r\n[x]", "one\r\ntwo\n",
         "[1970-01-01][00:00:00][WARN][t\\r\\n[x]] one\\r\\ntwo\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(log::format_line(c.seconds, c.level, c.target, c.message), c.expected);
    }
}

TEST_F(Logging, SizeRuleAtStart) {
    struct Case {
        std::size_t existing;
        bool kept;
    };
    const fs::path dir = root_ / "logs";
    const fs::path file = dir / "Tamarel.log";
    // The limit is 40000 bytes: a file of exactly that size is kept, one byte more and it is
    // emptied at start.
    for (const auto& c : {Case{40001, false}, Case{40000, true}, Case{10, true}}) {
        SCOPED_TRACE(c.existing);
        fs::create_directories(dir);
        write_bytes(file, std::string(c.existing, 'a'));
        ASSERT_TRUE(log::start(dir.string()));
        EXPECT_EQ(fs::file_size(file), c.kept ? c.existing : 0u);
        log::write(log::error, "webview", "after start");
        std::string content = read_bytes(file);
        // A kept file grows by the new record. An emptied one holds just that record, 51 bytes,
        // far below the 40001 it had.
        EXPECT_EQ(content.size() > c.existing, c.kept);
        // The message prints just the first 80 characters, so a failure does not flood the output
        // with the filler.
        EXPECT_TRUE(content.ends_with("][ERROR][webview] after start\n")) << content.substr(0, 80);
    }
}

TEST_F(Logging, StartCreatesTheLogDirectoryWithParents) {
    const fs::path dir = root_ / "config" / "fr.tamarel-app" / "logs";
    ASSERT_TRUE(log::start(dir.string()));
    EXPECT_TRUE(fs::exists(dir / "Tamarel.log"));
    // Starting creates the file but writes no record of its own.
    EXPECT_EQ(fs::file_size(dir / "Tamarel.log"), 0u);
}

TEST_F(Logging, PageRecordsUseLocationAsTargetElseWebview) {
    const fs::path dir = root_ / "logs";
    ASSERT_TRUE(log::start(dir.string()));
    // The page's level numbers rise with severity: 5 is written as ERROR, 3 as INFO and 1 as
    // TRACE.
    ASSERT_TRUE(call("plugin:log|log", {{"level", 5}, {"message", "Problème de lecture."}}).ok());
    ASSERT_TRUE(call("plugin:log|log", {{"level", 1},
                                        {"message", "détail"},
                                        {"location", "ui/data/Database.ts:42"},
                                        {"file", "Database.ts"},
                                        {"line", 42},
                                        {"keyValues", Json::object()}})
                    .ok());
    // A null location counts as a missing one, so the target falls back to webview.
    ASSERT_TRUE(
        call("plugin:log|log", {{"level", 3}, {"message", "n"}, {"location", nullptr}}).ok());
    std::string content = read_bytes(dir / "Tamarel.log");
    std::vector<std::string> lines;
    // Only text that ends in a line break is collected, so finding three lines also shows that the
    // last record was terminated.
    for (std::size_t start = 0, end; (end = content.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(content.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u);
    // The first 22 characters are the date and time stamps.
    EXPECT_EQ(lines[0].substr(22), "[ERROR][webview] Problème de lecture.");
    EXPECT_EQ(lines[1].substr(22), "[TRACE][ui/data/Database.ts:42] détail");
    EXPECT_EQ(lines[2].substr(22), "[INFO][webview] n");
}

}  // namespace
}  // namespace tamarel::testing
