// The automatic backup of each day: its rotation, and a copy that is one
// consistent state of the database while another connection writes.
#include "backup_daily.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <thread>

#include "backup_database.h"
#include "backup_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string daily(const std::string& date) { return "data-" + date + ".sqlite"; }

TEST(BackupDaily, KeepsTheTenNewestAndTouchesNothingElse) {
    TempDir folder;
    make_tamarel_database(folder / "data.sqlite");
    const fs::path backups = folder.path() / "backups";
    fs::create_directories(backups);
    // Twelve older backups, each holding its own date, written out of order.
    std::vector<std::string> dates;
    for (int month : {3, 1, 12, 2, 7, 5, 4, 11, 6, 9, 8, 10})
        dates.push_back("2025-" + std::string(month < 10 ? "0" : "") + std::to_string(month) +
                        "-15");
    for (const auto& date : dates) write_text(backups / daily(date), date);
    // Not the rotation's: kept files of a restoration, a copy cut short,
    // names that only look like a backup's, the teacher's own file.
    const std::vector<std::string> foreign = {"data-avant-restauration-2024-01-01-101010.sqlite",
                                              "settings-avant-restauration-2024-01-01-101010.json",
                                              "data-2020-01-01.sqlite.tmp-a1b2c3",
                                              ".tamarel-a1b2c3.part",
                                              "data-2020-13-01.sqlite",
                                              "data-2020-1-01.sqlite",
                                              "Data-2020-01-01.sqlite",
                                              "notes de la maîtresse.txt"};
    for (const auto& name : foreign) write_text(backups / name, name);

    Outcome first = backup_daily({folder.path().string()});
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first.value(), daily(today()));

    std::vector<std::string> expected = foreign;
    expected.push_back(daily(today()));
    // Today's and the nine newest of the older ones: October to December
    // and April to September.
    for (int month = 4; month <= 12; ++month)
        expected.push_back(
            daily("2025-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-15"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_entries(backups), expected);
    for (const auto& name : foreign) EXPECT_EQ(text_of(backups / name), name);

    // Today's is a sound copy of the database, under no temporary name.
    EXPECT_EQ(query_column(backups / daily(today()), "SELECT name FROM classroom ORDER BY name"),
              (std::vector<std::string>{"Classe 1", "Classe 2"}));
    EXPECT_TRUE(backup::check_database(backups / daily(today())).ok());

    // At most one a day: a second run writes nothing and deletes nothing.
    run_sql(folder / "data.sqlite", "INSERT INTO classroom VALUES ('c3', 'Classe 3', 2026, 0)");
    const auto before = snapshot(backups);
    Outcome second = backup_daily({folder.path().string()});
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_TRUE(second.value().is_null());
    EXPECT_EQ(snapshot(backups), before);
}

TEST(BackupDaily, NeverDeletesTodaysEvenAmongNewerOnes) {
    TempDir folder;
    make_tamarel_database(folder / "data.sqlite");
    const fs::path backups = folder.path() / "backups";
    fs::create_directories(backups);
    // A clock that was set wrong once left backups dated in the future.
    for (int day = 1; day <= 12; ++day)
        write_text(
            backups / daily("2099-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day)),
            "x");

    Outcome outcome = backup_daily({folder.path().string()});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    std::vector<std::string> expected = {daily(today())};
    for (int day = 4; day <= 12; ++day)
        expected.push_back(
            daily("2099-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day)));
    EXPECT_EQ(folder_entries(backups), expected);
}

TEST(BackupDaily, WithoutADatabaseWritesNothing) {
    TempDir folder;
    Outcome outcome = backup_daily({folder.path().string()});
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(outcome.value().is_null());
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(BackupDaily, AFailureIsSaidInFrenchAndLeavesNoFile) {
    TempDir folder;
    make_tamarel_database(folder / "data.sqlite");
    // Where the backups folder should be, a file.
    write_text(folder / "backups", "");
    Outcome outcome = backup_daily({folder.path().string()});
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(),
              "La sauvegarde automatique a échoué : Un élément du chemin n'est pas un dossier");

    // A database that is not one: nothing is left under any name.
    fs::remove(folder / "backups");
    write_text(folder / "data.sqlite", std::string(8192, 'x'));
    outcome = backup_daily({folder.path().string()});
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "La sauvegarde automatique a échoué : file is not a database");
    EXPECT_TRUE(fs::is_empty(folder / "backups"));
}

// Another connection commits transactions that each add the next number to
// a counter table and set a total to it. Every copy taken meanwhile must be
// sound and hold whole transactions: the numbers 1..n with no gap, and the
// total n.
TEST(BackupDaily, ACopyWhileAnotherConnectionWritesIsOneCommittedState) {
    TempDir folder;
    const std::string database = folder / "data.sqlite";
    run_sql(database,
            "CREATE TABLE counter (n INTEGER PRIMARY KEY); CREATE TABLE total (n INTEGER);"
            "INSERT INTO total VALUES (0)");

    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(database.c_str(), &db);
        sqlite3_busy_timeout(db, 10000);
        // Many small transactions: no wait for the disk at each commit.
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        for (int n = 1; !stop; ++n) {
            const std::string sql = "BEGIN IMMEDIATE; INSERT INTO counter VALUES (" +
                                    std::to_string(n) +
                                    "); UPDATE total SET n = " + std::to_string(n) + "; COMMIT;";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                --n;
                continue;
            }
            committed = n;
        }
        sqlite3_close(db);
    });

    int previous = 0;
    for (int copy = 0; copy < 12; ++copy) {
        SCOPED_TRACE("copy " + std::to_string(copy));
        // Wait for some commits between two copies.
        while (committed < previous + 20) std::this_thread::yield();
        const std::string target = folder / ("copy-" + std::to_string(copy) + ".sqlite");
        backup::Failed failed = backup::copy_database(database, target);
        ASSERT_FALSE(failed) << failed->text;
        EXPECT_EQ(query_column(target, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        const auto shape =
            query_column(target,
                         "SELECT (SELECT count(*) FROM counter) = (SELECT max(n) FROM counter)"
                         " AND (SELECT n FROM total) = (SELECT max(n) FROM counter)");
        EXPECT_EQ(shape, std::vector<std::string>{"1"});
        const int held = std::stoi(query_column(target, "SELECT n FROM total").front());
        EXPECT_GE(held, previous);
        previous = held;
    }
    stop = true;
    writer.join();
    EXPECT_GT(previous, 0);
}

}  // namespace
}  // namespace tamarel
