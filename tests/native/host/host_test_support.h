/*
 * Gives the host tests a way to call commands as the application would and to look at the disk
 * around them. HostTest makes a temporary folder, points the home and XDG variables at it, and
 * registers the service commands on its own dispatcher. Its call() hands over to the free
 * function, which turns the callback answer into a blocking one. read_bytes, write_bytes and
 * tree() work on the disk directly, without any command.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "command_table.h"
#include "dispatcher.h"

namespace tamarel::testing {

// Calls one command and waits for its answer, whichever thread gives it.
inline Outcome call(Dispatcher& dispatcher, const std::string& cmd, const Json& args,
                    const std::string& window = "main") {
    // The promise is shared with the callback because an answer may still come after the wait
    // below has given up and this function has returned.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    auto answers = std::make_shared<int>(0);
    dispatcher.dispatch(cmd, args, CallContext{window}, [promise, answers](Outcome o) {
        // Only the first answer is kept, since setting a promise twice throws.
        if ((*answers)++ == 0) promise->set_value(std::move(o));
    });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        return Outcome::failure("no answer");
    return future.get();
}

inline std::string read_bytes(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    // The parent folder must exist already; a failed open is not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh temporary folder per test, which is also the user's home and
// configuration directory, and the whole command table on top of it.
class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/tamarel-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The environment belongs to the whole process and is not restored; each SetUp points it
        // at the new folder.
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        hooks_.emit = [this](const std::string& event, const Json& payload,
                             const std::string& sender) {
            emitted_.push_back(Json{{"event", event}, {"payload", payload}, {"sender", sender}});
        };
        register_service_commands(dispatcher_, hooks_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing.
        std::filesystem::remove_all(root_, ec);
    }

    Outcome call(const std::string& cmd, const Json& args) {
        // The qualification is needed because this member hides the free function of the same
        // name.
        return testing::call(dispatcher_, cmd, args);
    }

    // Everything under the test's folder, as sorted relative paths.
    std::vector<std::string> tree() const {
        std::vector<std::string> entries;
        for (auto& e : std::filesystem::recursive_directory_iterator(root_))
            entries.push_back(std::filesystem::relative(e.path(), root_).string());
        // Directory iteration has no fixed order, so sorting makes the lists comparable.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    std::filesystem::path root_;
    std::string config_dir() const { return (root_ / "config" / "fr.tamarel-app").string(); }
    HostHooks hooks_;
    std::vector<Json> emitted_;
    // Declared last so that it is destroyed first, while the hooks and the event list that the
    // emit callback writes to still exist.
    Dispatcher dispatcher_{2};
};

}  // namespace tamarel::testing
