/*
 * Checks which addresses may be opened and how an accepted one reaches the external program
 * xdg-open. The rule is tested directly with a table; the `open` command is then tested with a
 * script found through PATH, whose record file shows how many arguments arrived and their text.
 * That script runs in another process, so the tests wait for its record.
 */
#include "system_opener.h"

#include <sys/stat.h>

#include <thread>

#include "host_test_support.h"

namespace tamarel::testing {
namespace {

namespace fs = std::filesystem;

TEST(AddressRule, OnlyMailTelAndWebAddressesWithAWordCharacter) {
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://www.tamarel-app.fr/aide", true},
        {"http://ab", true},
        {"mailto:contact@tamarel-app.fr", true},
        {"tel:0102030405", true},
        {"https://a", false},  // one word character but nothing after it
        {"mailto:x", false},
        {"https://-evil", false},  // no word character right after "://"
        {"https:///etc/passwd", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/home/me/file.pdf", false},
        {"ftp://host/x", false},
        {"HTTPS://www.x.fr", false},
        {"xhttps://www.x.fr", false},
        {" https://www.x.fr", false},
        {"https://www.x.fr/\nrm -rf ~", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(address_allowed(c.address), c.allowed);
    }
}

// A stand-in "xdg-open" first on PATH that records the arguments it receives.
class Opener : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        fs::create_directories(root_ / "bin");
        record_ = root_ / "opened";
        const fs::path script = root_ / "bin" / "xdg-open";
        // The record is written under another name and then moved, so recorded() cannot read it
        // half written. The argument count comes first, then one argument per line.
        write_bytes(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record_.string() +
                                ".part'\nmv '" + record_.string() + ".part' '" + record_.string() +
                                "'\n");
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        // The former PATH stays behind the new folder because the script itself needs mv.
        setenv("PATH", ((root_ / "bin").string() + ":" + saved_path_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path_.c_str(), 1);
        HostTest::TearDown();
    }
    // What the opener received, once it has run.
    std::string recorded() {
        // Gives up after 2000 waits of 10 ms, about 20 seconds.
        for (int i = 0; i < 2000 && !fs::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return read_bytes(record_);
    }

    fs::path record_;
    std::string saved_path_;
};

TEST_F(Opener, AllowedAddressReachesTheOpenerAsOneArgument) {
    // The space, the substitutions and the quotes would show a shell at work: it could split the
    // text into several arguments, alter it, or create the file "pwned".
    const std::string address = "https://www.tamarel-app.fr/a b?x=$(touch pwned)&y=`id`;'\"";
    ASSERT_TRUE(call("open", {{"path", address}}).ok());
    EXPECT_EQ(recorded(), "1\n" + address + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(Opener, RefusedAddressOrChosenProgramStartsNothing) {
    Outcome refused = call("open", {{"path", "file:///etc/passwd"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("file:///etc/passwd"), std::string::npos);
    // The address alone would pass the rule, so it is the "with" argument that is refused here.
    EXPECT_FALSE(call("open", {{"path", "https://www.x.fr"}, {"with", "firefox"}}).ok());
    // A later allowed call proves the opener would have recorded the refused ones.
    ASSERT_TRUE(call("open", {{"path", "mailto:a@b.fr"}}).ok());
    EXPECT_EQ(recorded(), "1\nmailto:a@b.fr\n");
}

TEST_F(Opener, MissingOpenerIsAnError) {
    // PATH now names a single folder that this test does not create, so neither the script nor an
    // installed xdg-open can be found.
    setenv("PATH", (root_ / "empty").c_str(), 1);
    Outcome o = call("open", {{"path", "https://www.x.fr"}});
    ASSERT_FALSE(o.ok());
    EXPECT_NE(o.error().find("xdg-open"), std::string::npos) << o.error();
}

}  // namespace
}  // namespace tamarel::testing
