// The native commands as the pages reach them: through the command table.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "command_table.h"
#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// Sends one command and waits for its answer, turning the callback into a return value. The
// promise lives on this stack frame and the callback holds a reference to it, so the wait must
// come before the return. A command that does not answer would block the test here.
Outcome call(Dispatcher& dispatcher, const std::string& cmd, const Json& args) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    dispatcher.dispatch(cmd, args, CallContext{"main"},
                        [&answer](Outcome o) { answer.set_value(std::move(o)); });
    return future.get();
}

// The error text is compared word for word, since it names the argument, the command and the
// reason. Where a case needs a source picture, a.jpg really exists, so the refusal comes from the
// argument under test and not from a missing file.
TEST(NativeCommands, CheckTheirArgumentsBeforeDoingAnything) {
    TempDir folder;
    write_bytes(folder / "a.jpg", {1, 2, 3});
    Dispatcher dispatcher(1);
    register_native_commands(dispatcher);
    struct Case {
        const char* cmd;
        Json args;
        std::string error;
    };
    // The NUL is joined on as a one-character std::string, because text taken from a plain literal
    // would end at it and the case would send an ordinary path.
    const Case cases[] = {
        {"copy_picture",
         {{"src", folder / "a.jpg"}, {"dest", folder / "b.jpg"}},
         "invalid args `resize` for command `copy_picture`: missing required key resize"},
        {"copy_picture",
         {{"src", folder / "a.jpg"}, {"dest", folder / "b.jpg"}, {"resize", "yes"}},
         "invalid args `resize` for command `copy_picture`: expected a boolean"},
        {"move_data",
         {{"srcFolder", folder.path()}},
         "invalid args `targetFolder` for command `move_data`: missing required key targetFolder"},
        {"get_sha256_hash",
         {{"strToHash", 12}},
         "invalid args `strToHash` for command `get_sha256_hash`: expected a text"},
        {"show_in_folder", Json::object(),
         "invalid args `path` for command `show_in_folder`: missing required key path"},
        {"get_all_pictures", Json::object(),
         "invalid args `picturesPath` for command `get_all_pictures`: missing required key "
         "picturesPath"},
        // A path the system would cut at its NUL, or read from wherever the
        // program was started, names another file than the page sent.
        {"copy_picture",
         {{"src", folder / "a.jpg"},
          {"dest", (folder / "b.jpg") + std::string(1, '\0') + "/../c.jpg"},
          {"resize", false}},
         "invalid args `dest` for command `copy_picture`: a path cannot hold a NUL character"},
        {"copy_picture",
         {{"src", folder / "a.jpg"}, {"dest", "b.jpg"}, {"resize", false}},
         "invalid args `dest` for command `copy_picture`: expected an absolute path"},
        {"move_data",
         {{"srcFolder", "."}, {"targetFolder", folder.path()}},
         "invalid args `srcFolder` for command `move_data`: expected an absolute path"},
        {"get_all_pictures",
         {{"picturesPath", "pictures"}},
         "invalid args `picturesPath` for command `get_all_pictures`: expected an absolute path"},
        {"show_in_folder",
         {{"path", ""}},
         "invalid args `path` for command `show_in_folder`: expected an absolute path"},
    };
    for (const Case& c : cases) {
        // Several cases share a command, so the arguments tell them apart in a failure message.
        SCOPED_TRACE(c.args.dump());
        Outcome outcome = call(dispatcher, c.cmd, c.args);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.error);
    }
    // The refused copies must not have started. The second check looks in the working folder of
    // the test program, where a relative "b.jpg" would have landed.
    EXPECT_FALSE(fs::exists(folder / "b.jpg"));
    EXPECT_FALSE(fs::exists("b.jpg"));
}

TEST(NativeCommands, AnswerThroughTheTable) {
    Dispatcher dispatcher(1);
    register_native_commands(dispatcher);
    Outcome hash = call(dispatcher, "get_sha256_hash", {{"strToHash", ""}});
    ASSERT_TRUE(hash.ok());
    // The digest is expected in upper case, and the comparison is sensitive to it.
    EXPECT_EQ(hash.value(), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

// A file that takes long to read or write (a slow disk, a large photograph)
// must not hold up the window: those commands answer from a worker thread,
// and in the order they were sent, so the last write of a file wins.
TEST(NativeCommands, FileCommandsRunOffTheCallingThreadInOrder) {
    TempDir folder;
    write_bytes(folder / "a.jpg", {1, 2, 3});
    write_bytes(folder / "a.txt", {'a'});
    Dispatcher dispatcher(2);
    register_command_table(dispatcher, HostHooks{});
    struct Case {
        const char* cmd;
        Json args;
    };
    // File contents travel as a list of byte values: {98} is the single letter b.
    const Case cases[] = {
        {"readTextFile", {{"path", folder / "a.txt"}}},
        {"writeFile", {{"path", folder / "b.txt"}, {"contents", {98}}}},
        {"copy_picture",
         {{"src", folder / "a.jpg"}, {"dest", folder / "b.jpg"}, {"resize", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        std::promise<std::thread::id> answered_on;
        auto future = answered_on.get_future();
        dispatcher.dispatch(c.cmd, c.args, CallContext{"main"}, [&answered_on](Outcome o) {
            EXPECT_TRUE(o.ok()) << o.error();
            // The thread is recorded inside the callback, since that is where the answer is
            // delivered.
            answered_on.set_value(std::this_thread::get_id());
        });
        // Waiting here finishes one command before the next is sent, so this loop tests the thread
        // alone. The order is tested by the burst of writes below.
        EXPECT_NE(future.get(), std::this_thread::get_id());
    }

    // The fifty writes are sent without waiting between them, so they can pile up and a wrong
    // order would show in the file.
    std::vector<std::future<Outcome>> answers;
    for (int i = 0; i < 50; ++i) {
        // The callback may run after this turn of the loop has ended, so it shares ownership of
        // the promise instead of referring to a local.
        auto answer = std::make_shared<std::promise<Outcome>>();
        answers.push_back(answer->get_future());
        // Two digits are written as character codes: i = 7 gives 48 and 55, the text "07".
        dispatcher.dispatch("writeFile",
                            {{"path", folder / "settings.json"},
                             {"contents", Json::array({'0' + i / 10, '0' + i % 10})}},
                            CallContext{"main"}, [answer](Outcome o) { answer->set_value(o); });
    }
    // The file is read once the fifty answers are in; earlier, a write could still be waiting.
    for (auto& answer : answers) EXPECT_TRUE(answer.get().ok());
    // The last write sent has i = 49, so "49" must remain whatever the other writes put there.
    EXPECT_EQ(read_bytes(folder / "settings.json"), (Bytes{'4', '9'}));
}

// Moving a data folder full of pictures must not freeze the window, and a
// settings write sent just before the move belongs to the moved file.
TEST(NativeCommands, MoveDataRunsOffTheCallingThreadAfterTheWritesSentBeforeIt) {
    // The source holds old settings and 500 pictures, the target an older database and 500 other
    // pictures. Afterwards the target must hold the source's pictures in place of its own, and the
    // settings written just before the move.
    TempDir source;
    TempDir target;
    write_bytes(source / "settings.json", {'o', 'l', 'd'});
    write_bytes(source / "data.sqlite", {'d', 'b'});
    fs::create_directory(source.path() / "pictures");
    for (int i = 0; i < 500; ++i)
        write_bytes(source / ("pictures/" + std::to_string(i) + ".jpg"), {1, 2, 3});
    // A data folder of the program's: its pictures are ours to replace.
    write_bytes(target / "data.sqlite", {'o', 'l', 'd'});
    fs::create_directory(target.path() / "pictures");
    for (int i = 0; i < 500; ++i)
        write_bytes(target / ("pictures/old-" + std::to_string(i) + ".jpg"), {4});

    Dispatcher dispatcher(2);
    register_command_table(dispatcher, HostHooks{});
    std::promise<Outcome> written;
    // Its answer is not awaited before the move is sent. Waiting would put the two in order by
    // itself and leave the queue untested.
    dispatcher.dispatch(
        "writeFile",
        {{"path", source / "settings.json"}, {"contents", Json::array({'n', 'e', 'w'})}},
        CallContext{"main"}, [&written](Outcome o) { written.set_value(o); });
    std::promise<std::thread::id> moved_on;
    std::promise<Outcome> moved;
    dispatcher.dispatch("move_data",
                        {{"srcFolder", source.path()},
                         {"targetFolder", target.path()},
                         {"configFile", source / "config.json"}},
                        CallContext{"main"}, [&](Outcome o) {
                            // Both promises are filled by the one answer and outlive it, as the
                            // test waits for both below.
                            moved_on.set_value(std::this_thread::get_id());
                            moved.set_value(o);
                        });
    EXPECT_NE(moved_on.get_future().get(), std::this_thread::get_id());
    Outcome answer = moved.get_future().get();
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.value(), true);
    EXPECT_TRUE(written.get_future().get().ok());

    // A write that ran after the move would leave "old" here and create settings.json again in the
    // source, which the next check would catch.
    EXPECT_EQ(read_bytes(target / "settings.json"), (Bytes{'n', 'e', 'w'}));
    EXPECT_FALSE(fs::exists(source / "settings.json"));
    EXPECT_FALSE(fs::exists(source / "pictures"));
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(target.path() / "pictures")) {
        // rfind with position 0 looks for the prefix at the start of the name, so npos means the
        // picture is not one of the target's former ones.
        EXPECT_EQ(entry.path().filename().string().rfind("old-", 0), std::string::npos);
        ++pictures;
    }
    // Merging the two folders would give 1000 pictures; replacing gives 500.
    EXPECT_EQ(pictures, 500u);
}

// The same arguments go to six different commands, and the expected answer is the display error,
// not a complaint about a missing or wrong argument.
TEST(NativeCommands, WindowOnlyCommandsSayTheyNeedADisplayInTheRunner) {
    Dispatcher dispatcher(1);
    register_window_stand_ins(dispatcher);
    for (std::string name :
         {"listen", "unlisten", "openDialog", "saveDialog", "print_notebook", "print_page"}) {
        SCOPED_TRACE(name);
        Outcome outcome = call(dispatcher, name, {{"event", "x"}});
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), "command " + name + " needs a display");
    }
}

}  // namespace
}  // namespace tamarel
