#include "single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace tamarel::testing {
namespace {

using std::chrono::milliseconds;
using Claim = SingleInstance::Claim;

constexpr milliseconds kLongPatience{30000};

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamarel-instance-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // In a folder not made yet, as at a user's first start.
        dir_ = (root_ / "runtime" / "fr.tamarel-app").string();
        base_ = dir_ + "/instance-test";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Claims in a child process and gives its exit status: 0 owned, 1 taken,
    // 2 failed. The child closes what it inherited, the parent's lock among it,
    // so that it stands for another program.
    template <class Work>
    int in_child(Work work) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close_range(3, ~0U, 0);
            ::_exit(work());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static int code(const Result<Claim>& claim) {
        if (!claim.ok()) return 2;
        return claim.value() == Claim::owned ? 0 : 1;
    }

    std::filesystem::path root_;
    std::string dir_;
    std::string base_;
};

TEST_F(SingleInstanceTest, TheFirstOwnsAndALaterStartIsToldTaken) {
    SingleInstance first(base_);
    auto claim = first.claim(milliseconds(0));
    ASSERT_TRUE(claim.ok()) << claim.error();
    EXPECT_EQ(claim.value(), Claim::owned);
    struct stat info {};
    ASSERT_EQ(::stat(dir_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(in_child([&] { return code(SingleInstance(base_).claim(milliseconds(0))); }), 1);
    SingleInstance second(base_);
    auto again = second.claim(milliseconds(0));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value(), Claim::taken);
}

// A teacher's second start is not the holder's successor: it is answered
// while the holder still runs, however long its patience, and does not take
// the lock when the holder ends a moment later.
TEST_F(SingleInstanceTest, AnOrdinaryStartDoesNotWait) {
    auto first = std::make_unique<SingleInstance>(base_);
    ASSERT_EQ(first->claim(milliseconds(0)).value(), Claim::owned);
    std::atomic<bool> claiming = false;
    auto release = std::async(std::launch::async, [&] {
        while (!claiming) std::this_thread::yield();
        std::this_thread::sleep_for(milliseconds(500));
        first.reset();
    });
    SingleInstance second(base_);
    claiming = true;
    auto claim = second.claim(kLongPatience);
    release.get();
    ASSERT_TRUE(claim.ok()) << claim.error();
    EXPECT_EQ(claim.value(), Claim::taken);
}

// The program started by the holder (its relaunch) begins while the holder
// is still ending: it waits and owns the lock once the holder is gone.
TEST_F(SingleInstanceTest, TheHoldersSuccessorWaitsForTheLock) {
    auto holder = std::make_unique<SingleInstance>(base_);
    ASSERT_EQ(holder->claim(milliseconds(0)).value(), Claim::owned);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close_range(3, ~0U, 0);
        ::_exit(code(SingleInstance(base_).claim(kLongPatience)));
    }
    // Not a measure of anything: the successor is trying by then, and
    // would have been answered "taken" already if it did not wait.
    std::this_thread::sleep_for(milliseconds(500));
    holder.reset();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Serves one request on the owner's socket while `ask` runs on another thread.
Status serve_one(SingleInstance& owner, int socket, std::string& startup_id,
                 const std::function<Status()>& ask) {
    auto asked = std::async(std::launch::async, ask);
    pollfd entry{socket, POLLIN, 0};
    if (::poll(&entry, 1, 30000) == 1) {
        if (auto request = owner.take_request()) startup_id = *request;
    }
    return asked.get();
}

// An owner that crashed leaves its socket's name behind: the next owner
// takes the lock, listens in its place and is reached by a later start.
TEST_F(SingleInstanceTest, ALaterStartReachesTheOwnerAfterACrashedOne) {
    ASSERT_EQ(in_child([&] {
                  SingleInstance crashed(base_);
                  if (code(crashed.claim(milliseconds(0))) != 0 || !crashed.listen().ok()) return 3;
                  ::_exit(0);  // no destructor: as if killed
              }),
              0);
    ASSERT_TRUE(std::filesystem::exists(base_ + ".socket"));

    SingleInstance owner(base_);
    ASSERT_EQ(owner.claim(milliseconds(0)).value(), Claim::owned);
    auto socket = owner.listen();
    ASSERT_TRUE(socket.ok()) << socket.error();

    struct Case {
        const char* name;
        std::string sent;
        std::string received;
    };
    const Case cases[] = {
        {"no startup id", "", ""},
        {"the desktop's id", "tamarel-1234_TIME5678", "tamarel-1234_TIME5678"},
        {"an id that would break the line", "a\nb", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string received = "unset";
        Status asked = serve_one(owner, socket.value(), received, [&] {
            return ask_to_present(base_, c.sent, milliseconds(30000));
        });
        ASSERT_TRUE(asked.ok()) << asked.error();
        EXPECT_EQ(received, c.received);
    }
}

// The whole decision of a later start: the owner shows its window when it
// answers; an owner that holds the lock without answering and then ends
// (its last window just closed) leaves its place to this start.
TEST_F(SingleInstanceTest, ALaterStartIsShownTheWindowOrTakesThePlaceOfAnEndingOwner) {
    {
        SingleInstance owner(base_);
        ASSERT_EQ(owner.claim(milliseconds(0)).value(), Claim::owned);
        auto socket = owner.listen();
        ASSERT_TRUE(socket.ok()) << socket.error();
        std::string received;
        Status later = serve_one(owner, socket.value(), received, [&] {
            auto claim = SingleInstance(base_).claim_or_present("id-7", kLongPatience);
            if (!claim.ok()) return Status::failure(claim.error());
            return claim.value() == Claim::presented ? Status::success()
                                                     : Status::failure("not presented");
        });
        ASSERT_TRUE(later.ok()) << later.error();
        EXPECT_EQ(received, "id-7");
    }
    int holding[2];
    ASSERT_EQ(::pipe(holding), 0);
    pid_t ending = ::fork();
    if (ending == 0) {
        // Keeps only the pipe's writing end, as descriptor 3.
        ::dup2(holding[1], 3);
        ::close_range(4, ~0U, 0);
        SingleInstance owner(base_);
        bool owned = owner.claim(milliseconds(0)).value() == Claim::owned;
        (void)!::write(3, owned ? "1" : "0", 1);
        // Holds the lock a moment without answering, then ends.
        std::this_thread::sleep_for(milliseconds(500));
        ::_exit(0);
    }
    ::close(holding[1]);
    char byte = 0;
    ASSERT_EQ(::read(holding[0], &byte, 1), 1);
    ::close(holding[0]);
    ASSERT_EQ(byte, '1');
    SingleInstance later(base_);
    auto claim = later.claim_or_present("", kLongPatience);
    int status = 0;
    ::waitpid(ending, &status, 0);
    ASSERT_TRUE(claim.ok()) << claim.error();
    EXPECT_EQ(claim.value(), Claim::owned);
}

TEST_F(SingleInstanceTest, NobodyListeningIsAFailure) {
    std::filesystem::create_directories(dir_);
    EXPECT_FALSE(ask_to_present(base_, "", milliseconds(100)).ok());
}

// Puts the variable back as it was when the test ends.
struct SavedVariable {
    explicit SavedVariable(const char* name) : name(name) {
        if (const char* value = std::getenv(name)) saved = value;
    }
    ~SavedVariable() { saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name); }
    const char* name;
    std::optional<std::string> saved;
};

TEST_F(SingleInstanceTest, TheBaseFollowsTheConfigurationDirectory) {
    SavedVariable runtime("XDG_RUNTIME_DIR"), config("XDG_CONFIG_HOME");
    struct Case {
        const char* name;
        const char* runtime;
        const char* config;
        std::string expected;
    };
    const Case cases[] = {
        {"no runtime directory", nullptr, "/home/a/.config",
         "/home/a/.config/fr.tamarel-app/instance"},
        {"a relative runtime directory", "run", "/home/a/.config",
         "/home/a/.config/fr.tamarel-app/instance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.runtime ? ::setenv("XDG_RUNTIME_DIR", c.runtime, 1) : ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("XDG_CONFIG_HOME", c.config, 1);
        EXPECT_EQ(instance_base(), c.expected);
    }
    ::setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    ::setenv("XDG_CONFIG_HOME", "/home/a/.config", 1);
    const std::string first = instance_base();
    EXPECT_TRUE(first.starts_with("/run/user/7/fr.tamarel-app/instance-")) << first;
    EXPECT_EQ(instance_base(), first);
    ::setenv("XDG_CONFIG_HOME", "/home/b/.config", 1);
    EXPECT_NE(instance_base(), first);
}

}  // namespace
}  // namespace tamarel::testing
