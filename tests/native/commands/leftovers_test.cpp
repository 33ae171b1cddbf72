/*
 * Fills throwaway data, config and system temporary folders, runs tidy_folders on them and looks
 * at what is left on disk. The first test covers deletion, which depends on the name, the place
 * and an age older than the given time. The second covers permissions, with a cutoff so early that
 * no file is old enough to delete. Both redirect TMPDIR before the call, because the system
 * temporary folder is found through it and is not an argument.
 */
#include "leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// Makes sure something exists at the path, with its parent folders, then sets its times. An
// existing file, folder or link keeps its content, so the same helper can age a folder after it
// has been filled.
void touch(const fs::path& path, time_t when) {
    fs::create_directories(path.parent_path());
    // symlink_status looks at the link itself, so a link counts as present whatever it points at
    // and nothing is written through it.
    if (!fs::exists(fs::symlink_status(path))) write_bytes(path.string(), {1, 2, 3});
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Gives the permission bits without the file type, and of a link itself rather than its target. A
// path that cannot be read gives 0, which matches none of the modes expected below.
mode_t mode_of(const fs::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(Leftovers, RemovesOnlyTheProgramsOwnTemporariesOlderThanTheStart) {
    TempDir data;
    TempDir config;
    TempDir system_tmp;
    TempDir elsewhere;
    ScopedEnv tmpdir("TMPDIR", system_tmp.path().string());
    const time_t start = ::time(nullptr);
    // An hour on either side keeps the cases clear of the cutoff, however long the test takes to
    // set up.
    const time_t earlier = start - 3600;
    const time_t later = start + 3600;

    struct Case {
        fs::path path;
        time_t when;
        bool removed;
    };
    const Case cases[] = {
        {data.path() / ".tamarel-0123456789abcdef.part", earlier, true},
        {data.path() / ".tamarel-move-abc123" / "data.sqlite", earlier, true},
        {data.path() / ".restauration-1700000000" / "data.sqlite", earlier, true},
        {data.path() / "pictures" / ".tamarel-fedcba9876543210.part", earlier, true},
        {data.path() / "sons" / ".tamarel-rec-5f0c1b8e-0000-4000-8000-000000000000.ogg", earlier,
         true},
        {data.path() / "sons" / ".tamarel-0123456789abcdef.part", earlier, true},
        {data.path() / "backups" / "data-2026-12-01.sqlite.tmp-Ab12Cd", earlier, true},
        {data.path() / "backups" / ".tamarel-daily.part", earlier, true},
        {config.path() / ".config.json.tmp-abcdefghij", earlier, true},
        {system_tmp.path() / "tamarel-verification-XyZ123" / "data.sqlite", earlier, true},
        {system_tmp.path() / "tamarel_tmp.JPG", earlier, true},
        {system_tmp.path() / "tamarel-thumbs-Q1w2E3" / "ABCDEF.jpg", earlier, true},
        {system_tmp.path() / "tamarel-print-Z9y8X7" / "1.jpg", earlier, true},
        // What this start is writing right now stays.
        {data.path() / ".tamarel-1111111111111111.part", later, false},
        {system_tmp.path() / "tamarel-picture-new", later, false},
        // The teacher's files and anything else the program did not write.
        {data.path() / "data.sqlite", earlier, false},
        {data.path() / "notes-tamarel.txt", earlier, false},
        {data.path() / "compte-rendu.tmp-final.odt", earlier, false},
        {data.path() / "backups" / "photos.sqlite.tmp-1", earlier, false},
        {data.path() / "pictures" / "5f0c1b8e-0000-4000-8000-000000000000.jpg", earlier, false},
        {data.path() / "sons" / "5f0c1b8e-0000-4000-8000-000000000000.ogg", earlier, false},
        {data.path() / "backups" / "data-2026-12-01.sqlite", earlier, false},
        {system_tmp.path() / "other-program.tmp-1", earlier, false},
        {system_tmp.path() / "tamarel-test-AbC123", earlier, false},
        {system_tmp.path() / ".tamarel-not-in-the-shared-folder", earlier, false},
    };
    // Files come before their folders: creating a file inside a folder renews the folder's
    // modification time, so folders aged first would look new again.
    for (const Case& c : cases) touch(c.path, c.when);
    // A working folder left behind is as old as its last change.
    for (const fs::path& folder :
         {data.path() / ".tamarel-move-abc123", data.path() / ".restauration-1700000000",
          system_tmp.path() / "tamarel-verification-XyZ123",
          system_tmp.path() / "tamarel-thumbs-Q1w2E3", system_tmp.path() / "tamarel-print-Z9y8X7"})
        touch(folder, earlier);
    // A link named like a temporary goes, what it points at stays.
    write_bytes(elsewhere / "precious.jpg", {9});
    fs::create_symlink(elsewhere.path(), data.path() / ".tamarel-link");
    // The link was made a moment ago and would be too recent to remove without this. Its own time
    // is changed, not that of the folder it leads to.
    touch(data.path() / ".tamarel-link", earlier);

    const timespec before{start, 0};
    const TidyReport report = tidy_folders({data.path().string(), config.path().string()}, before);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Checked without following links, so a link whose target is gone would still count as
        // left behind.
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.removed);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(data.path() / ".tamarel-link")));
    EXPECT_TRUE(fs::exists(elsewhere / "precious.jpg"));
    // The case above looks at the database inside; the working folder has to go with it.
    EXPECT_FALSE(fs::exists(data.path() / ".tamarel-move-abc123"));
    // Thirteen cases are marked as removed and the link makes fourteen. A working folder counts
    // once, its content not separately.
    EXPECT_EQ(report.removed.size(), 14u);
}

TEST(Leftovers, MakesTheProgramsFilesPrivateToTheUser) {
    TempDir data;
    TempDir config;
    ScopedEnv tmpdir("TMPDIR", config.path().string());
    for (const char* file : {"data.sqlite", "settings.json", "notes.txt"})
        write_bytes(data / file, {});
    write_bytes(config / "config.json", {});
    fs::create_directory(data.path() / "pictures");
    fs::create_directory(data.path() / "sons");
    fs::create_directory(data.path() / "backups");
    // Modes given at creation depend on the umask, so they are set outright to have a known, open
    // starting point.
    for (const auto& entry : fs::directory_iterator(data.path()))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    ::chmod((config / "config.json").c_str(), 0644);

    // A cutoff at the epoch is older than these files, which leaves the permissions as the thing
    // under test.
    tidy_folders({data.path().string(), config.path().string()}, {0, 0});

    EXPECT_EQ(mode_of(data.path() / "data.sqlite"), 0600u);
    EXPECT_EQ(mode_of(data.path() / "settings.json"), 0600u);
    // Folders keep the execute bit, 0700 rather than 0600, because without it their owner could
    // not reach the files inside.
    EXPECT_EQ(mode_of(data.path() / "pictures"), 0700u);
    EXPECT_EQ(mode_of(data.path() / "sons"), 0700u);
    EXPECT_EQ(mode_of(data.path() / "backups"), 0700u);
    EXPECT_EQ(mode_of(config.path() / "config.json"), 0600u);
    EXPECT_EQ(mode_of(config.path()), 0700u);
    // A file of the teacher's in the folder is hers to share.
    EXPECT_EQ(mode_of(data.path() / "notes.txt"), 0644u);
}

}  // namespace
}  // namespace tamarel
