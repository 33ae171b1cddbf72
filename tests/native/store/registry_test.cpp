/*
 * Checks how database connections are opened, reopened, closed and locked. A connection is found
 * again by the exact path text given to open(), and a text without one answers "Not connected to"
 * followed by that text; several tests use this answer to prove that nothing was registered or
 * that a close took effect. The fixture supplies the store, a working directory `dir` and a
 * database `db` that is already connected. The last two tests cover locking, first inside the
 * store and then between two connections on one file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <stdexcept>

#include "store_fixture.h"

namespace tamarel::store::testing {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class RegistryTest : public StoreTest {
  protected:
    // A parent and a child pointing at it, on the database `path`.
    void make_parent_and_child(const std::string& path) {
        for (const char* sql : {"CREATE TABLE parent (id INTEGER PRIMARY KEY)",
                                "CREATE TABLE child (parent INTEGER REFERENCES parent(id))",
                                "INSERT INTO parent VALUES (1)", "INSERT INTO child VALUES (1)"}) {
            Outcome out = store.execute(path, sql, Json::array());
            ASSERT_TRUE(out.ok()) << sql << ": " << out.error();
        }
    }
    // Shows whether foreign keys are enforced on this connection. The child row points at parent
    // 1, so the delete fails when they are and succeeds when they are not.
    Outcome delete_parent(const std::string& path) {
        return store.execute(path, "DELETE FROM parent", Json::array());
    }
    std::string path_in_dir(const char* name) { return (dir / name).string(); }
};

TEST_F(RegistryTest, OpenCreatesTheFile) {
    const std::string path = path_in_dir("new.sqlite");
    Outcome out = store.open(path, {});
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out.value(), true);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(RegistryTest, OpenInAMissingDirectoryFailsAndRegistersNothing) {
    const std::string path = path_in_dir("missing/dir/db.sqlite");
    Outcome out = store.open(path, {});
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "unable to open database file");
    // The failed open must leave no entry behind, so a later select does not find the path.
    EXPECT_EQ(store.select(path, "SELECT 1", Json::array()).error(), "Not connected to " + path);
}

// Names that would open some other database than the file they name: an
// empty one is SQLite's private temporary database, whose data vanishes.
TEST_F(RegistryTest, OpenRefusesNamesThatNameNoFile) {
    // The text continues after the NUL, but a C string ends there: passed on unchecked, it would
    // open a file named "a". The last check of this test looks for that file.
    const std::string nul = path_in_dir("a") + std::string(1, '\0') + "b.sqlite";
    for (const std::string& path : {std::string(), nul}) {
        // The size is traced because one text is empty and the other contains a NUL.
        SCOPED_TRACE(path.size());
        Outcome out = store.open(path, {});
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), "unable to open database file");
        EXPECT_EQ(store.execute(path, "CREATE TABLE t (v)", Json::array()).error(),
                  "Not connected to " + path);
    }
    EXPECT_FALSE(std::filesystem::exists(path_in_dir("a")));
}

TEST_F(RegistryTest, FailedReopenKeepsTheOlderConnection) {
    std::filesystem::create_directory(dir / "sub");
    const std::string path = path_in_dir("sub/db.sqlite");
    ASSERT_TRUE(store.open(path, {}).ok());
    ASSERT_TRUE(store.execute(path, "CREATE TABLE t (v)", Json::array()).ok());
    // Moving the folder makes the path unusable for a new open, since SQLite creates a missing
    // file but not a missing directory. The file already open is not affected by the move.
    std::filesystem::rename(dir / "sub", dir / "moved");

    ASSERT_FALSE(store.open(path, {}).ok());
    // The older connection still holds its file open and still answers.
    Outcome out = store.select(path, "SELECT count(*) AS n FROM t", Json::array());
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out.value(), Json::parse(R"([{"n": 0}])"));
}

TEST_F(RegistryTest, ForeignKeysFollowTheNewestOpen) {
    struct Case {
        const char* name;
        // Opened in this order on the same path, so the last element decides the result.
        std::vector<OpenOptions> opens;
        bool enforced;
    } cases[] = {
        {"no option enforces", {OpenOptions{}}, true},
        {"disable_foreign_keys true", {OpenOptions{true}}, false},
        {"true then false", {OpenOptions{true}, OpenOptions{false}}, true},
        {"false then true", {OpenOptions{false}, OpenOptions{true}}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new file, because make_parent_and_child() creates its tables without
        // checking whether they exist.
        const std::string path = path_in_dir(("fk" + std::to_string(++n) + ".sqlite").c_str());
        for (const auto& options : c.opens) ASSERT_TRUE(store.open(path, options).ok());
        make_parent_and_child(path);
        Outcome out = delete_parent(path);
        if (c.enforced) {
            ASSERT_FALSE(out.ok());
            EXPECT_EQ(out.error(), "FOREIGN KEY constraint failed");
        } else {
            EXPECT_TRUE(out.ok()) << out.error();
        }
    }
}

TEST_F(RegistryTest, TwoTextsNamingOneFileAreTwoConnections) {
    const std::string plain = path_in_dir("same.sqlite");
    // The doubled slash names the same file to the system but is a different text, and so a
    // different key in the store.
    const std::string doubled = dir.string() + "//same.sqlite";
    ASSERT_TRUE(store.open(plain, {}).ok());
    ASSERT_TRUE(store.open(doubled, OpenOptions{true}).ok());

    // Each text keeps its own foreign-key setting, so they are separate connections.
    make_parent_and_child(plain);
    // The order matters: the refused delete leaves the parent row in place for the second
    // connection to delete.
    EXPECT_FALSE(delete_parent(plain).ok());
    EXPECT_TRUE(delete_parent(doubled).ok());

    // Closing one text must leave the other connected, although both use the same file.
    ASSERT_TRUE(store.close(plain).ok());
    EXPECT_TRUE(store.select(doubled, "SELECT * FROM child", Json::array()).ok());
}

TEST_F(RegistryTest, CloseTwice) {
    const std::string path = path_in_dir("closing.sqlite");
    ASSERT_TRUE(store.open(path, {}).ok());

    // close() also prints a line to standard output, captured here. "not an error" is SQLite's own
    // text for a successful result code.
    CaptureStdout();
    Outcome first = store.close(path);
    std::string printed = GetCapturedStdout();
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), true);
    EXPECT_EQ(printed, "sqlite-store: close " + path + ": not an error\n");

    Outcome second = store.close(path);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "Not connected to " + path);
    EXPECT_EQ(store.execute(path, "SELECT 1", Json::array()).error(), "Not connected to " + path);
}

TEST_F(RegistryTest, LoadOpensStoreSqliteInTheDataDirectory) {
    // The test makes neither level of this directory before calling load(). The answer is the full
    // path of the file, and that text is the key for later calls, as the execute below shows.
    const auto data_dir = dir / "share" / "fr.tamarel-app";
    Outcome out = store.load(data_dir.string(), {});
    ASSERT_TRUE(out.ok()) << out.error();
    const std::string expected = (data_dir / "store.sqlite").string();
    EXPECT_EQ(out.value(), expected);
    EXPECT_TRUE(std::filesystem::exists(expected));
    EXPECT_TRUE(store.execute(expected, "CREATE TABLE t (v)", Json::array()).ok());
}

TEST_F(RegistryTest, LoadAnswersTheSystemsTextWhenTheDirectoryCannotBeMade) {
    { std::ofstream(dir / "a-file") << "x"; }
    Outcome out = store.load((dir / "a-file" / "sub").string(), {});
    ASSERT_FALSE(out.ok());
    // "a-file" is a regular file, so no directory can be made below it, and the system's error
    // text is passed on. The braces above close the stream, so the file is complete before load()
    // runs.
    EXPECT_EQ(out.error(), "Not a directory");
}

TEST_F(RegistryTest, AThrowingStatementReleasesTheLock) {
    // The exception must pass through with_connection() to the caller and still release the lock
    // on the way. Otherwise the execute that follows could not get the connection.
    EXPECT_THROW(store.instances().with_connection(
                     db, [](sqlite3*) -> Outcome { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_TRUE(store.execute(db, "CREATE TABLE t (v)", Json::array()).ok());
}

// Another connection (another process on the same file) holds the write lock
// while the bridge writes: the bridge waits for it instead of failing with
// "database is locked".
TEST_F(RegistryTest, AWriteWaitsForAnotherConnectionsLock) {
    run("CREATE TABLE t (v)");
    sqlite3* raw = nullptr;
    // This connection is opened directly with SQLite, outside the store, so the store's own lock
    // does not keep the two apart; only the lock on the file does.
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ConnectionPtr other(raw);
    // BEGIN EXCLUSIVE takes the lock at once rather than at the first write, so it is held before
    // the other thread starts.
    ASSERT_TRUE(run_plain(other.get(), "BEGIN EXCLUSIVE").ok());
    ASSERT_TRUE(run_plain(other.get(), "INSERT INTO t VALUES (1)").ok());

    auto write = std::async(std::launch::async, [&] {
        return store.execute(db, "INSERT INTO t VALUES (2)", Json::array());
    });
    // Without waiting, the write has failed by now; a write not even started
    // yet simply runs after the release below.
    write.wait_for(std::chrono::milliseconds(300));
    // Must come before write.get(): the write waits for this lock, so asking for its result first
    // would leave it waiting until it gave up.
    ASSERT_TRUE(run_plain(other.get(), "COMMIT").ok());

    Outcome out = write.get();
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(rows("SELECT v FROM t ORDER BY v"), Json::parse(R"([{"v": 1}, {"v": 2}])"));
}

}  // namespace
}  // namespace tamarel::store::testing
