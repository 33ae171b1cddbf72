/*
 * Calls the path commands by name through the fixture's call() and compares the answered text or
 * error with exact expected strings. Most tests loop over a table, and SCOPED_TRACE names the
 * failing row. Other tests change HOME or XDG_CONFIG_HOME between calls and expect the next call
 * to see the change, so a directory remembered from an earlier call would make them fail.
 */
#include "app_paths.h"
#include "host_test_support.h"

namespace tamarel::testing {
namespace {

using PathServices = HostTest;

TEST_F(PathServices, ResolvePathAgainstBothBaseDirectories) {
    const std::string config = config_dir();
    const std::string resource = app_paths().resource_dir;
    struct Case {
        const char* path;
        int directory;
        std::string expected;
    };
    // The two bases treat the same kind of path differently. Under 21 an absolute path replaces
    // the base. Under 17 the answer stays below the base: a ".." becomes "_up_" and a leading
    // slash becomes "_root_", so "../../x" ends in "_up_/_up_/x". An empty path gives the base
    // with a final separator.
    const Case cases[] = {
        {"", 21, config + "/"},
        {"config.json", 21, config + "/config.json"},
        {"a/b.txt", 21, config + "/a/b.txt"},
        {"/etc/hosts", 21, "/etc/hosts"},
        {"", 17, resource + "/"},
        {"../public/classroom.jpg", 17, resource + "/_up_/public/classroom.jpg"},
        {"../../x", 17, resource + "/_up_/_up_/x"},
        {"/abs/pic.png", 17, resource + "/_root_/abs/pic.png"},
        {"./a//b", 17, resource + "/a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(c.directory));
        Outcome o = call("resolvePath", {{"path", c.path}, {"directory", c.directory}});
        ASSERT_TRUE(o.ok()) << o.error();
        EXPECT_EQ(o.value(), c.expected);
    }
}

TEST_F(PathServices, ResolvePathRefusesOtherBaseDirectories) {
    Outcome o = call("resolvePath", {{"path", "x"}, {"directory", 3}});
    ASSERT_FALSE(o.ok());
    EXPECT_EQ(o.error(), "unsupported base directory 3");
}

TEST_F(PathServices, ConfigDirectoryFollowsXdgAndFallsBackToHome) {
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(call("resolvePath", {{"path", ""}, {"directory", 21}}).value(),
              (root_ / ".config" / "fr.tamarel-app").string() + "/");
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
    EXPECT_EQ(call("resolvePath", {{"path", ""}, {"directory", 21}}).value(),
              (root_ / ".config" / "fr.tamarel-app").string() + "/");
}

TEST_F(PathServices, HomeDirectoryIsHomeWithOneFinalSeparator) {
    // Two slashes are added to HOME, and one must remain, whether the path is empty or names a
    // file below it.
    setenv("HOME", (root_.string() + "//").c_str(), 1);
    EXPECT_EQ(call("resolvePath", {{"path", ""}, {"directory", 11}}).value(), root_.string() + "/");
    EXPECT_EQ(call("resolvePath", {{"path", "Documents/x.zip"}, {"directory", 11}}).value(),
              root_.string() + "/Documents/x.zip");
}

TEST_F(PathServices, JoinPutsExactlyOneSeparatorBetweenParts) {
    struct Case {
        std::vector<std::string> parts;
        const char* expected;
    };
    // Slashes that meet are merged, so "/data/folder/" and "/pictures" are joined by a single one.
    // An empty part adds no separator, and an empty list gives an empty text. A ".." is kept as
    // written: "a/../b" is not shortened to "b".
    const Case cases[] = {
        {{"/data/folder/", "data.sqlite"}, "/data/folder/data.sqlite"},
        {{"/data/folder", "data.sqlite"}, "/data/folder/data.sqlite"},
        {{"/data/folder/", "/pictures", "x.jpg"}, "/data/folder/pictures/x.jpg"},
        {{"a", "", "b"}, "a/b"},
        {{"/", "etc"}, "/etc"},
        {{"pictures", "été 2024.jpg"}, "pictures/été 2024.jpg"},
        {{"a", "../b"}, "a/../b"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Outcome o = call("join", {{"paths", c.parts}});
        ASSERT_TRUE(o.ok()) << o.error();
        EXPECT_EQ(o.value(), c.expected);
    }
}

TEST_F(PathServices, ExtnameOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* expected;  // null: fails
    };
    // The dot must be in the last component, so "/dir.d/file" has no extension, while a trailing
    // slash is passed over. The text after the last dot keeps its case. A name whose only dot
    // comes first or last is an error, not an empty answer.
    const Case cases[] = {
        {"/home/me/photo.jpeg", "jpeg"},
        {"/home/me/PHOTO.JPG", "JPG"},
        {"archive.tar.gz", "gz"},
        {"/dir.d/file", nullptr},
        {"/home/me/.hidden", nullptr},
        {"name.", nullptr},
        {"/a/b.png/", "png"},
        {"..", nullptr},
        {"", nullptr},
        {"/mes images/dessin d'élève.Png", "Png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome o = call("extname", {{"path", c.path}});
        if (c.expected) {
            ASSERT_TRUE(o.ok()) << o.error();
            EXPECT_EQ(o.value(), c.expected);
        } else {
            ASSERT_FALSE(o.ok());
            EXPECT_EQ(o.error(), "Couldn't get the extension of the file");
        }
    }
}

}  // namespace
}  // namespace tamarel::testing
