/*
 * Exercises the file commands through the dispatcher, against real files in the temporary folder
 * that HostTest makes for each test. A test prepares the disk with std::filesystem or write_bytes,
 * sends a command by name with JSON arguments, then checks both the Outcome and what is on disk.
 * The disk is read back with read_bytes and tree(), not through the commands, so a fault shared by
 * reading and writing cannot hide itself. Failure cases also check that the existing entries are
 * left as they were.
 */
#include "file_services.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "host_test_support.h"

namespace tamarel::testing {
namespace {

namespace fs = std::filesystem;
using FileServices = HostTest;

// The contents argument is an array of byte values. The loop variable is unsigned so that bytes
// above 127 stay positive: 0xE9 becomes 233, where a signed char would give -23.
Json bytes_of(const std::string& text) {
    Json bytes = Json::array();
    for (unsigned char c : text) bytes.push_back(c);
    return bytes;
}

TEST_F(FileServices, WriteThenReadRoundTripsTheExactBytes) {
    const std::string path = (root_ / "settings.json").string();
    // Quotes, accented letters, a newline and a final tab show that nothing is escaped, re-encoded
    // or trimmed on the way.
    const std::string text = "{\"school\":\"École Sainte-Thérèse\"}\n\t";
    ASSERT_TRUE(call("writeFile", {{"path", path}, {"contents", bytes_of(text)}}).ok());
    EXPECT_EQ(read_bytes(path), text);
    Outcome read = call("readTextFile", {{"path", path}});
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), text);
    // Replacing with shorter content leaves nothing of the old file.
    ASSERT_TRUE(call("writeFile", {{"path", path}, {"contents", bytes_of("{}")}}).ok());
    EXPECT_EQ(read_bytes(path), "{}");
    ASSERT_TRUE(call("writeFile", {{"path", path}, {"contents", Json::array()}}).ok());
    // read_bytes also gives an empty string for a file that is not there, so it takes the tree()
    // check below to show that an empty file was really written.
    EXPECT_EQ(read_bytes(path), "");
    EXPECT_EQ(tree(), std::vector<std::string>{"settings.json"});  // no temporary file left
}

TEST_F(FileServices, BaseDirectoryResolvesRelativePathsOnly) {
    // The folder has to exist first, since writeFile does not create missing parents.
    fs::create_directories(config_dir());
    ASSERT_TRUE(call("writeFile", {{"path", "config.json"},
                                   {"contents", bytes_of("{\"dataPath\":\"/x/\"}")},
                                   {"options", {{"dir", 21}}}})
                    .ok());
    // Reading straight from config_dir() shows where dir 21 leads, independently of how the read
    // command resolves it.
    EXPECT_EQ(read_bytes(config_dir() + "/config.json"), "{\"dataPath\":\"/x/\"}");
    EXPECT_EQ(call("readTextFile", {{"path", "config.json"}, {"options", {{"dir", 21}}}}).value(),
              "{\"dataPath\":\"/x/\"}");
    EXPECT_EQ(call("exists", {{"path", "config.json"}, {"options", {{"dir", 21}}}}).value(), true);
    // With an absolute path the same dir option must have no effect: the file lands at the given
    // path.
    const std::string absolute = (root_ / "abs.txt").string();
    ASSERT_TRUE(call("writeFile",
                     {{"path", absolute}, {"contents", bytes_of("a")}, {"options", {{"dir", 21}}}})
                    .ok());
    EXPECT_EQ(read_bytes(absolute), "a");
}

TEST_F(FileServices, WriteIntoMissingFolderFailsAndWritesNothing) {
    const std::string path = (root_ / "missing" / "settings.json").string();
    Outcome o = call("writeFile", {{"path", path}, {"contents", bytes_of("x")}});
    ASSERT_FALSE(o.ok());
    EXPECT_NE(o.error().find("Fichier introuvable"), std::string::npos) << o.error();
    // An empty tree means that neither the missing folder nor a temporary file was created before
    // the failure.
    EXPECT_TRUE(tree().empty());
}

TEST_F(FileServices, WriteOverADirectoryFailsAndLeavesItAlone) {
    fs::create_directories(root_ / "folder" / "inner");
    EXPECT_FALSE(
        call("writeFile", {{"path", (root_ / "folder").string()}, {"contents", bytes_of("x")}})
            .ok());
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(tree(), (std::vector<std::string>{"folder", "folder/inner"}));
}

TEST_F(FileServices, ReplacedFileKeepsItsPermissionsAndSymlinkStays) {
    const fs::path real = root_ / "real.json";
    write_bytes(real, "old");
    ::chmod(real.c_str(), 0640);
    // The write goes through the link, so the link must survive and the file it points to must
    // receive the new content. Replacing the path itself would turn the link into a plain file and
    // leave real.json holding "old".
    fs::create_symlink(real, root_ / "link.json");
    ASSERT_TRUE(
        call("writeFile", {{"path", (root_ / "link.json").string()}, {"contents", bytes_of("new")}})
            .ok());
    EXPECT_TRUE(fs::is_symlink(root_ / "link.json"));
    EXPECT_EQ(read_bytes(real), "new");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. The mode 0640 was set by chmod, which the
    // umask does not affect, so the comparison is exact.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(FileServices, ReadFailures) {
    fs::create_directories(root_ / "dir");
    // One path does not exist and the other is a directory; in both cases the error has to name
    // the path.
    for (auto path : {root_ / "none.json", root_ / "dir"}) {
        SCOPED_TRACE(path.string());
        Outcome o = call("readTextFile", {{"path", path.string()}});
        ASSERT_FALSE(o.ok());
        EXPECT_NE(o.error().find(path.string()), std::string::npos) << o.error();
    }
}

// A FIFO would block the reader for ever and a device would fill memory:
// only regular files are read, and only up to the bound.
TEST_F(FileServices, ReadsOnlyRegularFilesOfBoundedSize) {
    const fs::path fifo = root_ / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = root_ / "huge.json";
    write_bytes(huge, "{}");
    // One byte over the bound is the smallest size that must be refused.
    fs::resize_file(huge, kMaxTextFileBytes + 1);  // sparse
    struct Case {
        fs::path path;
        std::string expected;
    };
    // The expected texts are complete messages, compared for equality. The size named in the last
    // one, 67108864 bytes, is 64 × 1024 × 1024.
    const Case cases[] = {
        {fifo, "Impossible de lire le fichier " + fifo.string() +
                   " : Ce chemin ne désigne pas un fichier ordinaire."},
        {"/dev/zero",
         "Impossible de lire le fichier /dev/zero : Ce chemin ne désigne pas un fichier "
         "ordinaire."},
        {huge, "Impossible de lire le fichier " + huge.string() +
                   " : Le fichier dépasse la taille permise (67108864 octets)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        Outcome o = call("readTextFile", {{"path", c.path.string()}});
        ASSERT_FALSE(o.ok());
        EXPECT_EQ(o.error(), c.expected);
    }
    // Cutting off the one extra byte brings the file to exactly the bound, which is still
    // accepted. It now holds "{}" followed by zero bytes, and those are valid UTF-8, so the text
    // keeps the same length.
    fs::resize_file(huge, kMaxTextFileBytes);
    Outcome at_bound = call("readTextFile", {{"path", huge.string()}});
    ASSERT_TRUE(at_bound.ok()) << at_bound.error();
    // get_ref looks at the string inside the JSON value without copying its 64 MiB.
    EXPECT_EQ(at_bound.value().get_ref<const std::string&>().size(), kMaxTextFileBytes);
}

// Renaming over a FIFO, a device or a dangling link would replace it with a
// plain file (run as root, over /dev/zero itself).
TEST_F(FileServices, WriteRefusesATargetThatIsNotARegularFile) {
    const fs::path fifo = root_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path dangling = root_ / "dangling.json";
    // The folder absent is never created, so the link leads nowhere.
    fs::create_symlink(root_ / "absent" / "target.json", dangling);
    const fs::path link_to_fifo = root_ / "to-pipe";
    fs::create_symlink(fifo, link_to_fifo);
    std::vector<fs::path> targets = {fifo, dangling, link_to_fifo};
    // A device node of our own, where the system lets us make one.
    const fs::path device = root_ / "zero";
    // Making a device node usually needs root. Where mknod fails, the device is left out and the
    // loop covers the other three targets.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) targets.push_back(device);
    // Taken after all the targets exist, so the later comparison would show a lost entry as well
    // as a leftover temporary file.
    const std::vector<std::string> before = tree();
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        Outcome o = call("writeFile", {{"path", target.string()}, {"contents", bytes_of("x")}});
        ASSERT_FALSE(o.ok());
        // rfind with position 0 can match only at the start, so this is a prefix test. The reason
        // after the colon is left open.
        EXPECT_EQ(o.error().rfind("Impossible d'écrire le fichier " + target.string() + " : ", 0),
                  0u)
            << o.error();
    }
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_TRUE(fs::is_symlink(link_to_fifo));
    // The node exists only where mknod succeeded above.
    if (fs::exists(device)) {
        EXPECT_TRUE(fs::is_character_file(device));
    }
}

TEST_F(FileServices, ReadReplacesInvalidUtf8InsteadOfFailing) {
    // 0xE9 followed by a space is not valid UTF-8, while the last four bytes form one valid
    // character.
    write_bytes(root_ / "latin1.txt", "caf\xE9 ok\xF0\x9F\x98\x80");
    Outcome o = call("readTextFile", {{"path", (root_ / "latin1.txt").string()}});
    ASSERT_TRUE(o.ok()) << o.error();
    // The lone byte becomes the three bytes EF BF BD, the replacement character U+FFFD; the valid
    // four-byte character is unchanged.
    EXPECT_EQ(o.value(), "caf\xEF\xBF\xBD ok\xF0\x9F\x98\x80");
    // dump() throws on a string that is not valid UTF-8, so an unreplaced byte would show up only
    // when the answer is serialised.
    EXPECT_NO_THROW(o.value().dump());
}

TEST_F(FileServices, CreateDirCases) {
    const fs::path deep = root_ / "a" / "b" / "pictures";
    // Without `recursive` a missing parent is an error.
    EXPECT_FALSE(call("createDir", {{"path", deep.string()}}).ok());
    // The refused call must not leave part of the path behind.
    EXPECT_FALSE(fs::exists(root_ / "a"));
    ASSERT_TRUE(
        call("createDir", {{"path", deep.string()}, {"options", {{"recursive", true}}}}).ok());
    EXPECT_TRUE(fs::is_directory(deep));
    // An existing directory is no failure, recursive or not.
    EXPECT_TRUE(
        call("createDir", {{"path", deep.string()}, {"options", {{"recursive", true}}}}).ok());
    EXPECT_TRUE(call("createDir", {{"path", deep.string()}}).ok());
    // A file in the way is.
    write_bytes(root_ / "file", "x");
    EXPECT_FALSE(
        call("createDir", {{"path", (root_ / "file").string()}, {"options", {{"recursive", true}}}})
            .ok());
    EXPECT_FALSE(call("createDir", {{"path", (root_ / "file").string()}}).ok());
    // The failed calls must not have replaced or emptied the file.
    EXPECT_EQ(read_bytes(root_ / "file"), "x");
}

TEST_F(FileServices, RenameMovesAndResolvesBothPathsAgainstDir) {
    fs::create_directories(config_dir());
    write_bytes(config_dir() + "/old.json", "1");
    ASSERT_TRUE(call("renameFile",
                     {{"oldPath", "old.json"}, {"newPath", "new.json"}, {"options", {{"dir", 21}}}})
                    .ok());
    // The old name must be gone, otherwise a copy would pass as a move.
    EXPECT_FALSE(fs::exists(config_dir() + "/old.json"));
    EXPECT_EQ(read_bytes(config_dir() + "/new.json"), "1");

    Outcome missing = call("renameFile", {{"oldPath", (root_ / "nothing").string()},
                                          {"newPath", (root_ / "other").string()}});
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("Fichier introuvable"), std::string::npos);
}

TEST_F(FileServices, ExistsForFilesFoldersAndNothing) {
    write_bytes(root_ / "f", "");
    fs::create_directories(root_ / "d");
    struct Case {
        fs::path path;
        bool expected;
    };
    // The last case asks for a path beneath a regular file. The system reports that differently
    // from a missing name, yet the answer must still be a plain false.
    for (const auto& c : {Case{root_ / "f", true}, Case{root_ / "d", true},
                          Case{root_ / "nothing", false}, Case{root_ / "f" / "under", false}}) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(call("exists", {{"path", c.path.string()}}).value(), c.expected);
    }
}

}  // namespace
}  // namespace tamarel::testing
