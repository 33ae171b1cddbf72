/*
 * Checks which program is started to show a path in the desktop's file manager, and with what
 * arguments. The fixture puts small shell scripts first on PATH under the names of the real
 * programs, and each script records its arguments in a folder named by an environment variable.
 * The command returns before the program has run, so the tests call it, wait for the record to
 * appear, and only then compare or check that the other program left none.
 */
#include "reveal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// Stand-ins for dbus-send and xdg-open, first on PATH, that write the
// arguments they were given (NUL-separated) where the test reads them.
class RevealTest : public ::testing::Test {
  protected:
    // The order of the members matters: the two environment values below are built from these
    // folders. Destruction runs the other way, so PATH is restored before the scripts are deleted.
    TempDir bin;
    TempDir records;
    TempDir data;
    ScopedEnv path{"PATH",
                   bin.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")};
    ScopedEnv record_dir{"TAMAREL_TEST_RECORDS", records.path().string()};

    RevealTest() {
        for (const char* name : {"dbus-send", "xdg-open"}) {
            const std::string script = bin / name;
            // The stream is a temporary that closes at the end of the statement, before the script
            // can be run. The script writes to a ".part" file and renames it, so a record that
            // exists is complete.
            std::ofstream(script)
                << "#!/bin/sh\n"
                   "out=\"$TAMAREL_TEST_RECORDS/$(basename \"$0\")\"\n"
                   "printf '%s\\0' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
            ::chmod(script.c_str(), 0755);
        }
    }

    // Waits for a stand-in to have run; the command does not wait for it.
    std::vector<std::string> recorded(const std::string& program) {
        const fs::path file = records.path() / program;
        // Waits at most 1000 times 10 ms, about ten seconds. If nothing was recorded by then, the
        // result is an empty list and the comparison fails.
        for (int i = 0; i < 1000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> args;
        const Bytes bytes = read_bytes(file.string());
        std::string current;
        // Each NUL ends an argument, so empty arguments and those with spaces survive.
        for (std::uint8_t b : bytes) {
            if (b == 0) {
                args.push_back(current);
                current.clear();
            } else {
                current += static_cast<char>(b);
            }
        }
        return args;
    }
};

TEST_F(RevealTest, AsksTheFileManagerToShowThePathAsWritten) {
    // Spaces and accents must reach the URI unescaped.
    const std::string db = data.path().string() + "/Classe de Mme Lefèvre/data.sqlite";
    Outcome outcome = show_in_folder({db});
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.value().is_null());
    EXPECT_EQ(recorded("dbus-send"),
              (std::vector<std::string>{"--session", "--dest=org.freedesktop.FileManager1",
                                        "--type=method_call", "/org/freedesktop/FileManager1",
                                        "org.freedesktop.FileManager1.ShowItems",
                                        "array:string:\"file://" + db + "\"", "string:\"\""}));
    EXPECT_FALSE(fs::exists(records.path() / "xdg-open"));
}

TEST_F(RevealTest, OpensTheFolderOfAPathWithACommaInstead) {
    // dbus-send separates the items of an array with commas, so this path would be cut in two.
    const fs::path folder = data.path() / "CP, CE1";
    fs::create_directories(folder);
    write_bytes((folder / "data.sqlite").string(), {});

    ASSERT_TRUE(show_in_folder({(folder / "data.sqlite").string()}).ok());
    EXPECT_EQ(recorded("xdg-open"), std::vector<std::string>{folder.string()});
    // Without this, the next wait would be satisfied at once by the old record.
    fs::remove(records.path() / "xdg-open");

    // A folder is opened itself.
    ASSERT_TRUE(show_in_folder({folder.string()}).ok());
    EXPECT_EQ(recorded("xdg-open"), std::vector<std::string>{folder.string()});
    EXPECT_FALSE(fs::exists(records.path() / "dbus-send"));
}

TEST_F(RevealTest, AnswersNullWhenTheProgramCannotBeStarted) {
    // The records folder holds no programs, so the start fails. The fixture's PATH returns at the
    // end of the test.
    ScopedEnv empty_path("PATH", records.path().string());
    ::testing::internal::CaptureStdout();
    Outcome outcome = show_in_folder({"/nowhere/data.sqlite"});
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.value().is_null());
    EXPECT_EQ(out, "Error dbus-send: Fichier introuvable\n");
}

}  // namespace
}  // namespace tamarel
