#include "data_folder_move.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

void fill_data_folder(const fs::path& folder, const std::string& tag, bool with_pictures = true) {
    fs::create_directories(folder);
    write_bytes(folder / "settings.json", Bytes(tag.begin(), tag.end()));
    write_bytes(folder / "data.sqlite", Bytes(tag.begin(), tag.end()));
    if (with_pictures) {
        fs::create_directories(folder / "pictures" / "old");
        write_bytes(folder / "pictures" / (tag + ".jpg"), Bytes(tag.begin(), tag.end()));
    }
}

std::string content(const fs::path& file) {
    Bytes b = read_bytes(file);
    return std::string(b.begin(), b.end());
}

TEST(MoveData, ReplacesTheTargetsDataAndLeavesEverythingElse) {
    TempDir root;
    const fs::path src = root.path() / "current";
    const fs::path target = root.path() / "chosen";
    fill_data_folder(src, "new");
    write_bytes(src / "data.json", {'{', '}'});
    fill_data_folder(target, "old");
    write_bytes(target / "notes.txt", {'n'});

    // A final separator on either folder names the same folder.
    Outcome outcome = move_data({src.string() + "/", target.string()});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value(), true);
    EXPECT_EQ(folder_entries(src), std::vector<std::string>{"data.json"});
    EXPECT_EQ(folder_entries(target),
              (std::vector<std::string>{"data.sqlite", "notes.txt", "pictures", "settings.json"}));
    EXPECT_EQ(content(target / "settings.json"), "new");
    EXPECT_EQ(content(target / "data.sqlite"), "new");
    EXPECT_EQ(folder_entries(target / "pictures"), (std::vector<std::string>{"new.jpg", "old"}));
}

TEST(MoveData, MovesAFolderThatHasNoPicturesYet) {
    TempDir root;
    const fs::path src = root.path() / "current";
    const fs::path target = root.path() / "chosen";
    fill_data_folder(src, "new", false);
    fill_data_folder(target, "old");

    Outcome outcome = move_data({src.string(), target.string() + "/"});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(folder_entries(target), (std::vector<std::string>{"data.sqlite", "settings.json"}));
    EXPECT_TRUE(fs::is_empty(src));
}

TEST(MoveData, AMoveThatCannotSucceedChangesNeitherFolder) {
    TempDir root;
    TempDir other_file_system("/dev/shm");
    struct Case {
        const char* name;
        fs::path src;
        fs::path target;
        std::string error;
    };
    const fs::path src = root.path() / "current";
    const Case cases[] = {
        {"target on another file system", src, other_file_system.path() / "chosen",
         "Invalid cross-device link"},
        {"target inside the source's pictures", src, src / "pictures" / "old", "Invalid argument"},
        {"source inside the target's pictures", root.path() / "chosen" / "pictures" / "current",
         root.path() / "chosen", "Invalid argument"},
        {"source without a database", root.path() / "empty", root.path() / "chosen2",
         "No such file or directory"},
        {"target folder missing", src, root.path() / "absent", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_data_folder(c.src, "new");
        if (std::string(c.name) == "source without a database") fs::remove(c.src / "data.sqlite");
        if (std::string(c.name) != "target folder missing") fill_data_folder(c.target, "old");

        Outcome outcome = move_data({c.src.string(), c.target.string()});
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.error);
        EXPECT_EQ(content(c.src / "settings.json"), "new");
        EXPECT_TRUE(fs::exists(c.src / "pictures" / "new.jpg"));
        if (fs::exists(c.target)) {
            EXPECT_EQ(content(c.target / "data.sqlite"), "old");
            EXPECT_TRUE(fs::exists(c.target / "pictures" / "old.jpg"));
        }
    }
}

TEST(MoveData, MovingAFolderOntoItselfKeepsItsData) {
    TempDir root;
    const fs::path folder = root.path() / "data";
    fill_data_folder(folder, "mine");
    fs::create_symlink(folder, root.path() / "link");

    for (const std::string& target : {folder.string() + "/", (root.path() / "link").string()}) {
        SCOPED_TRACE(target);
        Outcome outcome = move_data({folder.string(), target});
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), true);
        EXPECT_EQ(content(folder / "data.sqlite"), "mine");
        EXPECT_TRUE(fs::exists(folder / "pictures" / "mine.jpg"));
    }
}

}  // namespace
}  // namespace tamarel
