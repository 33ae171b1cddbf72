// The checks a backup passes before anything of the data folder is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "backup_restore.h"
#include "backup_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;
using Type = ZipEntry::Type;

// The tests compare these messages in full, so a change of wording in the checks has to be made
// here too.
constexpr const char* kNotOurs = "Ce fichier n'est pas une sauvegarde de Tamarel.";
constexpr const char* kDamagedArchive = "La sauvegarde est incomplète ou endommagée.";
constexpr const char* kDamagedDatabase = "La base de données de la sauvegarde est endommagée.";
constexpr const char* kForeign =
    "La base de données de la sauvegarde contient des éléments inconnus.";
constexpr const char* kTooLarge = "La sauvegarde est trop volumineuse ou endommagée.";
// The marker of a backup that is accepted. Rows below replace it with format 2 or with text that
// is not JSON, and expect the file to be refused as not a Tamarel backup.
constexpr const char* kMarker =
    R"({"appVersion":"1.2.2","created":"2026-12-15T09:00:00Z","format":1})";

// `entry` is the path as the check reports it, which can differ from the name written into the
// zip: a name with backslashes is expected back with slashes.
std::string forbidden(const std::string& entry) {
    return "La sauvegarde contient un chemin interdit : " + entry + ".";
}

// The bytes of a database: sound, of another schema version, or with one
// of its table pages overwritten.
std::string database_bytes(const fs::path& work, const std::string& version = "1",
                           bool damaged = false) {
    // Numbers the files across calls, so each database gets a new name and none is built on top of
    // an earlier one.
    static int made = 0;
    const std::string path = (work / ("db-" + std::to_string(++made))).string();
    make_tamarel_database(path, 200, version);
    std::string bytes = text_of(path);
    // A classroom page in the middle of the file, written over as a bad
    // sector or a torn write would leave it; the header stays sound.
    if (damaged) bytes.replace(bytes.size() / 2, 4096, 4096, '\x5a');
    return bytes;
}

// A sound database that `sql` then gave something of its own.
std::string database_with(const fs::path& work, const std::string& sql) {
    static int made = 0;
    // The "db-with-" prefix keeps these names apart from those of database_bytes, whose counter is
    // separate.
    const std::string path = (work / ("db-with-" + std::to_string(++made))).string();
    make_tamarel_database(path, 2);
    run_sql(path, sql);
    return text_of(path);
}

// A list of zip entries handled as a value: with, without and replacing each return a changed
// copy. One good backup can therefore serve as the base of many rows without one row affecting
// another.
struct Backup {
    std::vector<ZipEntry> entries;

    static Backup ours(const fs::path& work) {
        return {{{"tamarel-backup.json", kMarker},
                 {"data.sqlite", database_bytes(work)},
                 {"settings.json", R"({"schoolName":"École des Lilas"})"},
                 {"pictures/", "", Type::directory},
                 {"pictures/3f2a.jpg", "jpeg"},
                 // Named in UTF-8, read by a process that may run in the "C" locale.
                 {"pictures/anciennes/été.png", "png"}}};
    }
    Backup with(ZipEntry entry) const {
        Backup b = *this;
        // A name already present is not replaced, which is how the "an entry twice" row gets its
        // duplicate.
        b.entries.push_back(std::move(entry));
        return b;
    }
    Backup without(const std::string& name) const {
        Backup b = *this;
        std::erase_if(b.entries, [&](const ZipEntry& e) { return e.name == name; });
        return b;
    }
    Backup replacing(const std::string& name, const std::string& content) const {
        // The new entry goes to the end of the list, so a replaced marker or database is also
        // written after the pictures.
        return without(name).with({name, content});
    }
};

// Writes one backup per row and passes it to check_backup. When the row expects an error,
// restore_backup is tried as well and the data folder must come out unchanged.
TEST(CheckBackup, RefusesEveryFaultWithItsMessageAndChangesNothing) {
    TempDir work;
    TempDir temporary;
    // Points temporary files at a folder of the test's own, so that anything the check leaves
    // there can be seen after each row. The fixtures are written to `work` and do not disturb
    // that.
    ScopedEnv tmpdir("TMPDIR", temporary.path().string());
    const Backup ours = Backup::ours(work.path());
    const std::string good_zip = work / "good.zip";
    write_zip(good_zip, ours.entries);
    // Raw bytes for the rows that spoil a finished zip. One keeps the first two thirds, one drops
    // the last 10 bytes, which reaches into the end record of at least 22 bytes, and one
    // overwrites 64 bytes in the middle without changing the length.
    const std::string good_bytes = text_of(good_zip);

    struct Case {
        const char* name;
        // Creates the backup at the given path, and is not called until the row's turn comes.
        std::function<void(const std::string& path)> write;
        std::string error;  // empty: the backup is sound
    };
    // The backup is captured by copy because the parameter is gone by the time the returned
    // function runs in the loop below. The same holds for the string in `bytes`.
    auto zip = [](Backup b) { return [b](const std::string& p) { write_zip(p, b.entries); }; };
    auto bytes = [](std::string b) { return [b](const std::string& p) { write_text(p, b); }; };
    // Our zip, its bytes then edited as a hostile maker would.
    auto edited = [&](Backup b, std::function<void(std::string&)> edit) {
        // `work` may be captured by reference since it lives as long as the test, while the backup
        // and the edit are copied into the function.
        return [&work, b, edit](const std::string& p) {
            // The same intermediate file serves all edited rows, which works because they run one
            // after the other.
            const std::string plain = work / "plain.zip";
            write_zip(plain, b.entries);
            std::string zip = text_of(plain);
            edit(zip);
            write_text(p, zip);
        };
    };
    // Puts an altered database into an otherwise good zip. The SQL runs while the table of cases
    // is being built; the zip itself is written later.
    auto in_zip = [&](const std::string& sql) {
        return zip(ours.replacing("data.sqlite", database_with(work.path(), sql)));
    };
    // Used for a picture that really holds 1048576 bytes while its header is edited to say 1000.
    const std::string megabyte_of_zeros(1 << 20, '\0');
    Backup many_pictures = ours;
    for (int i = 0; i < 25; ++i)
        many_pictures.entries.push_back({"pictures/p" + std::to_string(i) + ".jpg", "jpeg"});
    // Most refused rows start from the good backup and change a single thing, so the expected
    // message belongs to that change. Rows with an empty error mark the other side of the limits:
    // versions 1, 2 and 3 pass while 0, 4 and 7 do not, and the expected index on student passes
    // while the same name on classroom does not. A new schema version needs its own accepted row
    // and a look at the rows that expect a refusal.
    const Case cases[] = {
        {"our zip", zip(ours), ""},
        {"our zip without settings", zip(ours.without("settings.json")), ""},
        // Of schema version 1: restored as it is, the page migrates it when it opens it.
        {"an automatic backup", bytes(database_bytes(work.path())), ""},
        {"a text file", bytes("Bonjour, ceci n'est pas une sauvegarde.\n"), kNotOurs},
        {"an empty file", bytes(""), kNotOurs},
        {"a zip without marker", zip(ours.without("tamarel-backup.json")), kNotOurs},
        {"a zip without database", zip(ours.without("data.sqlite")), kNotOurs},
        {"a marker of another format",
         zip(ours.replacing("tamarel-backup.json", R"({"format":2})")), kNotOurs},
        {"a marker that is not JSON", zip(ours.replacing("tamarel-backup.json", "format 1")),
         kNotOurs},
        {"an entry going up", zip(ours.with({"../x", "evil"})), forbidden("../x")},
        {"an absolute entry", zip(ours.with({"/etc/x", "evil"})), forbidden("/etc/x")},
        {"an entry going up from the pictures", zip(ours.with({"pictures/../../x", "evil"})),
         forbidden("pictures/../../x")},
        // libarchive reads a backslash as the separator its Windows maker meant.
        {"a backslash path", zip(ours.with({"pictures\\..\\..\\x", "evil"})),
         forbidden("pictures/../../x")},
        {"a symbolic link", zip(ours.with({"pictures/link", "/etc/passwd", Type::symlink})),
         forbidden("pictures/link")},
        {"another root file", zip(ours.with({"notes.txt", "x"})), forbidden("notes.txt")},
        {"a root folder other than pictures", zip(ours.with({"backups/", "", Type::directory})),
         forbidden("backups/")},
        {"a cut zip", bytes(good_bytes.substr(0, good_bytes.size() * 2 / 3)), kDamagedArchive},
        {"a zip cut before its end record", bytes(good_bytes.substr(0, good_bytes.size() - 10)),
         kDamagedArchive},
        {"a zip with a damaged entry",
         bytes(std::string(good_bytes).replace(good_bytes.size() / 2, 64, 64, '\x7f')),
         kDamagedArchive},
        {"an entry twice", zip(ours.with({"pictures/3f2a.jpg", "other"})), kDamagedArchive},
        {"a file where a folder is needed",
         zip(ours.with({"pictures/3f2a.jpg/x.jpg", "under a file"})), kDamagedArchive},
        {"a damaged database inside",
         zip(ours.replacing("data.sqlite", database_bytes(work.path(), "1", true))),
         kDamagedDatabase},
        {"a database that is not one",
         zip(ours.replacing("data.sqlite", "SQLite format 3" + std::string(4000, '\1'))),
         kDamagedDatabase},
        {"a database of another program",
         zip(ours.replacing("data.sqlite",
                            [&] {
                                // The lambda is called on the spot, which lets the row build a
                                // database of its own inside the initialiser. It is a sound SQLite
                                // file without Tamarel's tables, so the answer is that the file is
                                // not ours, not that it is damaged.
                                const std::string other = work / "other.sqlite";
                                run_sql(other,
                                        "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES "
                                        "('a')");
                                return text_of(other);
                            }())),
         kNotOurs},
        {"an unknown schema version",
         zip(ours.replacing("data.sqlite", database_bytes(work.path(), "7"))),
         "La base de données de la sauvegarde vient d'une version inconnue de Tamarel (version "
         "7)."},
        {"an automatic backup of an unknown version", bytes(database_bytes(work.path(), "4")),
         "La base de données de la sauvegarde vient d'une version inconnue de Tamarel (version "
         "4)."},
        {"an automatic backup of version 0", bytes(database_bytes(work.path(), "0")),
         "La base de données de la sauvegarde vient d'une version inconnue de Tamarel (version "
         "0)."},
        {"an automatic backup of version 2, pupils with a portrait",
         bytes(
             database_with(work.path(),
                           "ALTER TABLE student ADD COLUMN portrait TEXT;"
                           "UPDATE settings SET value = '2' WHERE id = 'version';"
                           "INSERT INTO student VALUES ('p1', 'c1', 'Léa', '', 'pictures/p.jpg')")),
         ""},
        {"an automatic backup of version 3, a pupil with an end-of-cycle summary",
         bytes(database_with(work.path(),
                             "ALTER TABLE student ADD COLUMN portrait TEXT;"
                             "ALTER TABLE student ADD COLUMN child VARCHAR(36);"
                             "ALTER TABLE student ADD COLUMN synthesis TEXT;"
                             "UPDATE settings SET value = '3' WHERE id = 'version';"
                             "INSERT INTO student VALUES ('p1', 'c1', 'Léa', '', NULL, 'p1', "
                             "'{\"levels\":{\"writing\":\"often\"},\"texts\":{}}')")),
         ""},
        {"a backup of version 3 in our zip",
         in_zip("ALTER TABLE student ADD COLUMN portrait TEXT;"
                "ALTER TABLE student ADD COLUMN child VARCHAR(36);"
                "ALTER TABLE student ADD COLUMN synthesis TEXT;"
                "UPDATE settings SET value = '3' WHERE id = 'version'"),
         ""},
        {"a damaged automatic backup", bytes(database_bytes(work.path(), "1", true)),
         kDamagedDatabase},
        // A trigger would run at the teacher's next change, and ride along
        // in every later backup.
        {"a trigger",
         in_zip("CREATE TRIGGER purge AFTER UPDATE ON student_skill BEGIN DELETE FROM student; "
                "END"),
         kForeign},
        {"a trigger in an automatic backup",
         bytes(database_with(work.path(),
                             "CREATE TRIGGER purge AFTER INSERT ON classroom BEGIN DELETE FROM "
                             "student; END")),
         kForeign},
        {"a view", in_zip("CREATE VIEW pupils AS SELECT * FROM student"), kForeign},
        {"an unknown table", in_zip("CREATE TABLE notes (text TEXT)"), kForeign},
        {"an unknown index", in_zip("CREATE INDEX student_name ON student (name)"), kForeign},
        {"one of our indexes on another table",
         in_zip("CREATE INDEX student_classroom ON classroom (startYear)"), kForeign},
        {"our indexes and SQLite's statistics",
         in_zip("CREATE INDEX student_classroom ON student (classroom); ANALYZE"), ""},
        // Left by a zip tool of another system, which does not flag its names UTF-8.
        {"a name that is not UTF-8",
         edited(
             ours.with({"pictures/xx.jpg", "jpeg"}),
             [](std::string& z) { rename_entry(z, "pictures/xx.jpg", "pictures/\xff\xfe.jpg"); }),
         "La sauvegarde contient un nom de fichier illisible : pictures/\uFFFD\uFFFD.jpg."},
        {"a picture whose header claims 3.9 GB",
         edited(ours, [](std::string& z) { declare_size(z, "pictures/3f2a.jpg", 3'900'000'000u); }),
         kTooLarge},
        {"a marker whose header claims 2 MB",
         edited(ours, [](std::string& z) { declare_size(z, "tamarel-backup.json", 2u << 20); }),
         kTooLarge},
        {"pictures claiming far more than the archive could hold",
         edited(many_pictures,
                [](std::string& z) {
                    // Each picture claims 45 MiB, 1125 MiB for the 25 together, though each really
                    // holds the 4 bytes of "jpeg". This row is about the sum, where the 3.9 GB row
                    // is about a single entry.
                    for (int i = 0; i < 25; ++i)
                        declare_size(z, "pictures/p" + std::to_string(i) + ".jpg", 45u << 20);
                }),
         kTooLarge},
        {"a picture that inflates past its header",
         edited(ours.replacing("pictures/3f2a.jpg", megabyte_of_zeros),
                [](std::string& z) { declare_size(z, "pictures/3f2a.jpg", 1000); }),
         kTooLarge},
        {"settings that inflate past their header",
         edited(ours.replacing("settings.json", "{" + std::string(2 << 20, ' ') + "}"),
                [](std::string& z) { declare_size(z, "settings.json", 100); }),
         kTooLarge},
        {"settings that are not JSON", zip(ours.replacing("settings.json", "{\"schoolName\":")),
         "Les réglages de la sauvegarde sont endommagés."},
        {"settings that are not an object", zip(ours.replacing("settings.json", "[1, 2]")),
         "Les réglages de la sauvegarde sont endommagés."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is the same for all rows and has no ending, so the kind of backup has to be
        // told from its content.
        const std::string backup = work / "backup-under-test";
        c.write(backup);
        const fs::path folder = work.path() / "donnees";
        // The data folder is rebuilt for each row, so a row that damaged it cannot make the next
        // ones fail.
        fs::remove_all(folder);
        make_data_folder(folder);
        // Taken before the check as well as the restore, so the comparison further down covers
        // both.
        const auto before = snapshot(folder);

        // A row that fails says so and lets the next rows run.
        Outcome checked = check_backup({backup});
        if (c.error.empty()) {
            EXPECT_TRUE(checked.ok()) << checked.error();
            // EXPECT_TRUE does not end the test, so the value is read only after asking again
            // whether there is one.
            if (checked.ok()) {
                EXPECT_EQ(checked.value(), true);
            }
        } else {
            EXPECT_FALSE(checked.ok());
            if (!checked.ok()) {
                EXPECT_EQ(checked.error(), c.error);
            }
            // The restore gets the same file and must refuse it with the same message, so it
            // cannot merely rely on the caller having checked first.
            Outcome restored = restore_backup({backup, folder.string()});
            EXPECT_FALSE(restored.ok());
            if (!restored.ok()) {
                EXPECT_EQ(restored.error(), c.error);
            }
            // Staging included: the folder is exactly as it was.
            EXPECT_EQ(snapshot(folder), before);
        }
        // The check's own folder is gone too.
        EXPECT_TRUE(fs::is_empty(temporary.path()));
    }
}

// Covers paths that give no content to judge. The answer is a common beginning followed by the
// cause, which differs between a file that is absent and a path that is a folder.
TEST(CheckBackup, SaysWhenTheFileCannotBeRead) {
    TempDir work;
    Outcome missing = check_backup({work / "absent.zip"});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "La sauvegarde ne peut pas être lue : Fichier introuvable.");
    // The folder exists, so a test for existence alone would not catch it.
    Outcome folder = check_backup({work.path().string()});
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "La sauvegarde ne peut pas être lue : Ce chemin est un dossier.");
}

}  // namespace
}  // namespace tamarel
