// A pupil's file: what the export puts in it (his rows, his media, nobody
// else's), and the checks it passes before any of it reaches a data folder.
#include "pupil_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "backup_restore.h"
#include "backup_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;
using Type = ZipEntry::Type;

// The tests compare refusals word for word, so any change of wording in the commands has to be
// made here too. This one is expected for a file that is no zip, for a missing, unreadable or
// unknown marker, and for a database whose version is 1.
constexpr const char* kNotOurs = "Ce fichier n'est pas un carnet d'élève de Tamarel.";
constexpr const char* kDamaged = "Le carnet de l'élève est incomplet ou endommagé.";
constexpr const char* kForeign =
    "La base de données du carnet de l'élève contient des éléments inconnus.";
// Used as the content of a "tamarel-backup.json" entry, both beside a pupil's own marker and in a
// plain backup.
constexpr const char* kMarker =
    R"({"appVersion":"1.2.2","created":"2026-12-15T09:00:00Z","format":1})";

// The entry is quoted exactly as the archive spells it, not in a normalised form: for
// "pictures/../../x.jpg" the message ends in " : pictures/../../x.jpg.".
std::string forbidden(const std::string& entry) {
    return "Le carnet de l'élève contient un chemin interdit : " + entry + ".";
}

// A database of the current schema holding a class's two years and another
// class: Léa went through "Petite section" (2024) and "Moyenne section"
// (2025); Tom, her classmate this year, has no child of his own recorded;
// Zoé is in another class. Each pupil's year has its results and media.
void make_school_database(const std::string& path) {
    // The third argument is the schema version that the tests later read back as the settings row
    // "version=3". The three ALTER statements have to run before the inserts, which give their
    // values by position: a student row has seven, the last three being portrait, child and
    // synthesis.
    make_tamarel_database(path, 0, "3");
    run_sql(path,
            "ALTER TABLE student ADD COLUMN portrait TEXT;"
            "ALTER TABLE student ADD COLUMN child VARCHAR(36);"
            "ALTER TABLE student ADD COLUMN synthesis TEXT;"
            "INSERT INTO settings VALUES ('notes', 'Réunion des parents de Tom');"
            "INSERT INTO classroom VALUES ('ps', 'Petite section', 2024, 1),"
            " ('ms', 'Moyenne section', 2025, 0), ('other', 'Autre classe', 2025, 0);"
            "INSERT INTO classroom_skill VALUES"
            " ('d-ps', 'ps', NULL, 'Langage', 0, '{\"color\":\"red\",\"icon\":\"chat\"}'),"
            " ('m-ps', 'ps', 'd-ps', 'Oral', 1, NULL), ('s-ps', 'ps', 'm-ps', 'Parler', 2, NULL),"
            " ('d-ms', 'ms', NULL, 'Langage', 0, NULL), ('m-ms', 'ms', 'd-ms', 'Oral', 1, NULL),"
            " ('s-ms', 'ms', 'm-ms', 'Raconter', 2, NULL),"
            " ('d-o', 'other', NULL, 'Agir', 0, NULL);"
            "INSERT INTO student VALUES"
            " ('lea-ps', 'ps', 'Léa', '<div>Année de PS</div>', NULL, 'lea', NULL),"
            " ('lea-ms', 'ms', 'Léa', '', 'pictures/lea-portrait.jpg', 'lea',"
            "  '{\"levels\":{\"writing\":\"often\"},\"texts\":{\"world\":\"Curieuse\"}}'),"
            " ('tom', 'ms', 'Tom', 'SECRET-DE-TOM', 'pictures/tom-portrait.jpg', NULL, NULL),"
            " ('zoe', 'other', 'Zoé', '', NULL, 'zoe', NULL);"
            "INSERT INTO student_skill VALUES"
            " ('d-ps', 'lea-ps', NULL, 'Langage', 0, NULL, 0),"
            " ('m-ps', 'lea-ps', 'd-ps', 'Oral', 1, NULL, 1),"
            " ('s-ps', 'lea-ps', 'm-ps', 'Parler', 2,"
            "  '{\"comment\":\"Bien\",\"obtainingMonth\":\"2025-03\",\"valid\":true,"
            "\"picture\":\"pictures/lea-ps.jpg\",\"audio\":\"sons/lea.ogg\"}', 2),"
            " ('d-ms', 'lea-ms', NULL, 'Langage', 0, NULL, 3),"
            " ('s-ms', 'lea-ms', 'd-ms', 'Raconter', 2, '{\"picture\":\"\",\"valid\":false}', 4),"
            " ('d-ms', 'tom', NULL, 'Langage', 0, NULL, 5),"
            " ('s-ms', 'tom', 'd-ms', 'Raconter', 2,"
            "  '{\"picture\":\"pictures/tom.jpg\",\"comment\":\"SECRET-DE-TOM\"}', 6),"
            " ('d-o', 'zoe', NULL, 'Agir', 0, '{\"picture\":\"pictures/zoe.jpg\"}', 7);"
            // Enough of the other class to fill pages of their own, which
            // the export must not leave free in the file with their bytes.
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
            " INSERT INTO student_skill SELECT 'z' || i, 'zoe', 'd-o', 'Zoé ' || i, 2,"
            " '{\"comment\":\"Zoé ' || i || '\"}', 7 + i FROM n;");
}

// Each media file contains its own name, so a test can tell from the content which picture was
// copied and not only that some picture was.
void make_school_folder(const fs::path& folder) {
    fs::create_directories(folder / "pictures");
    fs::create_directories(folder / "sons");
    make_school_database((folder / "data.sqlite").string());
    for (const char* name :
         {"lea-portrait.jpg", "lea-ps.jpg", "tom-portrait.jpg", "tom.jpg", "zoe.jpg"})
        write_text((folder / "pictures" / name).string(), std::string("jpeg of ") + name);
    write_text((folder / "sons" / "lea.ogg").string(), "ogg of Léa");
}

// Takes the id of one pupil's year, not of the child. The command finds the child's other years
// from that row.
Outcome export_pupil(const fs::path& folder, const std::string& student,
                     const std::string& destination) {
    return export_pupil_file({folder.string(), student, destination});
}

// A set drops the order of the entries, so the tests do not depend on how the archive was laid
// out. It also folds repeated names into one.
std::set<std::string> names_in(const std::string& zip) {
    std::set<std::string> names;
    for (const ZipEntry& entry : read_zip(zip)) names.insert(entry.name);
    return names;
}

// Returns the first entry of that name. A missing entry gives a text that no fixture contains, so
// the comparison in the test fails with a readable value instead of an exception.
std::string entry_of(const std::string& zip, const std::string& name) {
    for (const ZipEntry& entry : read_zip(zip))
        if (entry.name == name) return entry.content;
    return "(missing)";
}

// The export is asked for "lea-ms" alone, yet "lea-ps" must come too because both rows have the
// child "lea". Tom sits in the same classroom as "lea-ms", so choosing rows by classroom alone
// would let his through.
TEST(ExportPupilFile, HoldsEveryYearOfTheChildAndNothingOfTheOthers) {
    TempDir school;
    make_school_folder(school.path());
    TempDir out;
    const std::string file = out / "Léa - carnet 2024-2026.tamarel-eleve";

    Outcome exported = export_pupil(school.path(), "lea-ms", file);
    ASSERT_TRUE(exported.ok()) << exported.error();

    // Comparing the whole set checks both directions at once: Léa's portrait, picture and sound
    // are there, and neither Tom's nor Zoé's pictures are. The empty "picture" of her second year
    // must add no entry.
    EXPECT_EQ(names_in(file), (std::set<std::string>{"tamarel-eleve.json", "data.sqlite",
                                                     "pictures/lea-portrait.jpg",
                                                     "pictures/lea-ps.jpg", "sons/lea.ogg"}));
    EXPECT_EQ(entry_of(file, "pictures/lea-ps.jpg"), "jpeg of lea-ps.jpg");
    const Json marker = Json::parse(entry_of(file, "tamarel-eleve.json"));
    EXPECT_EQ(marker["format"], 1);

    // The database is written out to a file of its own because the query helper opens a path, not
    // bytes in memory.
    const std::string database = out / "inside.sqlite";
    write_text(database, entry_of(file, "data.sqlite"));
    struct Case {
        const char* query;
        std::vector<std::string> rows;
    };
    // The classroom skills are expected whole for both years, including "m-ms", which no result of
    // Léa's refers to. Of the settings only the version may remain, since the "notes" row speaks
    // of another pupil's parents. A freelist count of 0 means that no page of deleted rows is left
    // in the file.
    const Case cases[] = {
        {"SELECT id FROM student ORDER BY id", {"lea-ms", "lea-ps"}},
        {"SELECT id FROM classroom ORDER BY startYear", {"ps", "ms"}},
        {"SELECT id FROM classroom_skill ORDER BY rowid",
         {"d-ps", "m-ps", "s-ps", "d-ms", "m-ms", "s-ms"}},
        {"SELECT student || '/' || id FROM student_skill ORDER BY position",
         {"lea-ps/d-ps", "lea-ps/m-ps", "lea-ps/s-ps", "lea-ms/d-ms", "lea-ms/s-ms"}},
        {"SELECT id || '=' || value FROM settings", {"version=3"}},
        {"SELECT IFNULL(synthesis, '') FROM student ORDER BY id",
         {R"({"levels":{"writing":"often"},"texts":{"world":"Curieuse"}})", ""}},
        {"PRAGMA freelist_count", {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(query_column(database, c.query), c.rows);
    }
    // The other pupils' rows are gone from the file's bytes too, not only from its tables.
    const std::string bytes = text_of(database);
    // SQLite can keep the text of a deleted row in the unused space of a page, where no query
    // shows it. Searching the raw bytes finds such remains. The four texts cover a classmate, a
    // pupil of another class, that class's name and a setting.
    for (const char* secret : {"SECRET-DE-TOM", "Zoé", "Autre classe", "Réunion des parents"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    // The data folder is as it was: the export only read it.
    EXPECT_EQ(query_column(school / "data.sqlite", "SELECT COUNT(*) FROM student"),
              std::vector<std::string>{"4"});
}

// Two ends of the same lookup: a row whose child is NULL stands for itself, and an id that matches
// no row is refused before a file appears at the destination.
TEST(ExportPupilFile, TakesAChildOfHisOwnAndRefusesAPupilThatIsGone) {
    TempDir school;
    make_school_folder(school.path());
    TempDir out;

    // Tom's row has no child recorded: he is his own.
    const std::string tom = out / "Tom.tamarel-eleve";
    ASSERT_TRUE(export_pupil(school.path(), "tom", tom).ok());
    // Tom shares the classroom and the skill ids "d-ms" and "s-ms" with Léa, so only the student
    // column separates his results from hers. His portrait and the picture of his result are
    // expected, and nothing of hers.
    EXPECT_EQ(names_in(tom),
              (std::set<std::string>{"tamarel-eleve.json", "data.sqlite",
                                     "pictures/tom-portrait.jpg", "pictures/tom.jpg"}));

    const std::string gone = out / "Personne.tamarel-eleve";
    Outcome refused = export_pupil(school.path(), "nobody", gone);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Cet élève n'existe plus : son carnet n'a pas été exporté.");
    // Neither the file nor any temporary beside it.
    EXPECT_EQ(snapshot(out.path()).size(), 1u);
}

// The rows name files in three ways that must not be followed: up from the folder, by an absolute
// path, and through "sons/" and back up. The first target really exists in the school folder, so
// following it would put the password in the archive.
TEST(ExportPupilFile, NeverReadsAFileItsRowsNameOutsideTheMediaFolders) {
    TempDir school;
    make_school_folder(school.path());
    write_text(school / "settings.json", R"({"password":"secret"})");
    run_sql(school / "data.sqlite",
            "UPDATE student SET portrait = '../settings.json' WHERE id = 'lea-ms';"
            "UPDATE student_skill SET data = '{\"picture\":\"/etc/passwd\",\"audio\":"
            "\"sons/../settings.json\"}' WHERE student = 'lea-ps' AND id = 's-ps'");
    TempDir out;
    const std::string file = out / "Léa.tamarel-eleve";
    // The export still succeeds: such names are passed over, not treated as errors. The changed
    // portrait belongs to "lea-ms" while the export starts from "lea-ps", which also shows that
    // the rule covers every year of the child. Her one remaining media name is empty, so the
    // archive holds just the marker and the database.
    ASSERT_TRUE(export_pupil(school.path(), "lea-ps", file).ok());
    EXPECT_EQ(names_in(file), (std::set<std::string>{"tamarel-eleve.json", "data.sqlite"}));
}

// The destination is the very database being read. Comparing the snapshot of the whole folder
// proves that the data is intact and also that no temporary file was left beside it.
TEST(ExportPupilFile, RefusesToReplaceTheDatabase) {
    TempDir school;
    make_school_folder(school.path());
    const auto before = snapshot(school.path());
    Outcome refused = export_pupil(school.path(), "lea-ms", school / "data.sqlite");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Choisissez un autre emplacement : le carnet remplacerait les données de Tamarel.");
    EXPECT_EQ(snapshot(school.path()), before);
}

// The pupil's file of Léa, exported from the school folder.
std::string lea_file(const TempDir& work) {
    // The school lives in a subfolder of the caller's directory and the export lands beside it, so
    // the TempDir passed in has to outlive every use of the returned path.
    const fs::path school = work.path() / "school";
    fs::create_directories(school);
    make_school_folder(school);
    const std::string file = (work.path() / "lea.tamarel-eleve").string();
    Outcome exported = export_pupil(school, "lea-ms", file);
    // GoogleTest's fatal assertions only work in functions that return void, so a failed export is
    // thrown. The test that called this then fails with the command's own message.
    if (!exported.ok()) throw std::runtime_error(exported.error());
    return file;
}

// Reads the same file twice, first without a data folder and then with one. The first call must
// answer without writing, so a page can look at the content before anything is moved in.
TEST(ReadPupilFile, AnswersHisRowsAndMovesInTheMediaTheFolderLacks) {
    TempDir work;
    const std::string file = lea_file(work);
    TempDir other;
    make_data_folder(other.path());
    fs::create_directories(other.path() / "pictures");
    // Already there under the same name: the same picture, kept as it is.
    write_text(other / "pictures/lea-portrait.jpg", "the folder's own");

    // Checked only: nothing is written anywhere.
    const auto before = snapshot(other.path());
    // Without a folder there is nowhere to move media to, so the answer has no "media" key at all,
    // not an empty list.
    Outcome checked = read_pupil_file({file, std::nullopt});
    ASSERT_TRUE(checked.ok()) << checked.error();
    EXPECT_FALSE(checked.value().contains("media"));
    EXPECT_EQ(snapshot(other.path()), before);

    Outcome read = read_pupil_file({file, other.path().string()});
    ASSERT_TRUE(read.ok()) << read.error();
    const Json& rows = read.value();
    // Comparing with parsed JSON ignores the order of the keys but keeps the order of the rows:
    // the older year comes first. "archived" stays the number 1 or 0 of the column and does not
    // become a boolean.
    EXPECT_EQ(rows["classrooms"],
              Json::parse(R"([{"id":"ps","name":"Petite section","startYear":2024,"archived":1},
                              {"id":"ms","name":"Moyenne section","startYear":2025,"archived":0}])"));
    ASSERT_EQ(rows["students"].size(), 2u);
    // NULL columns must arrive as JSON null, distinct from the empty string that the evaluation of
    // "lea-ms" holds.
    EXPECT_EQ(rows["students"][0], Json::parse(R"({"id":"lea-ps","classroom":"ps","name":"Léa",
                              "evaluation":"<div>Année de PS</div>","portrait":null,
                              "child":"lea","synthesis":null})"));
    // The synthesis is passed on as the stored text, not as a parsed object, and the same holds
    // for "data" below. The raw strings therefore have to match to the character, key order
    // included.
    EXPECT_EQ(rows["students"][1]["synthesis"],
              R"({"levels":{"writing":"often"},"texts":{"world":"Curieuse"}})");
    // Three skills for each of the two classrooms. Below, Léa has three results in her first year
    // and two in her second.
    EXPECT_EQ(rows["classroomSkills"].size(), 6u);
    EXPECT_EQ(rows["studentSkills"].size(), 5u);
    EXPECT_EQ(rows["studentSkills"][2]["data"],
              R"({"comment":"Bien","obtainingMonth":"2025-03","valid":true,)"
              R"("picture":"pictures/lea-ps.jpg","audio":"sons/lea.ogg"})");
    // Lists what was really moved in, not what the rows name. The portrait is missing from it
    // because the folder already had a file of that name, whose content is checked below to be
    // unchanged.
    EXPECT_EQ(rows["media"], Json::parse(R"(["pictures/lea-ps.jpg","sons/lea.ogg"])"));

    EXPECT_EQ(text_of(other / "pictures/lea-ps.jpg"), "jpeg of lea-ps.jpg");
    EXPECT_EQ(text_of(other / "sons/lea.ogg"), "ogg of Léa");
    EXPECT_EQ(text_of(other / "pictures/lea-portrait.jpg"), "the folder's own");
    // The data itself is the page's to write; no staging folder is left.
    EXPECT_EQ(text_of(other / "data.sqlite"), before.at("data.sqlite"));
    // A name containing ".tamarel-" would be a leftover of the staging step, in the folder itself
    // or deeper in the snapshot.
    for (const auto& [name, content] : snapshot(other.path()))
        EXPECT_EQ(name.find(".tamarel-"), std::string::npos) << name;
}

// A sound one-child database of the current schema that `sql` then changed.
std::string pupil_database(const fs::path& work, const std::string& sql) {
    // The counter gives each call a new file name. One test builds many databases in the same
    // folder, and a name used twice would run the CREATE and INSERT statements on a database that
    // already has them.
    static int made = 0;
    const std::string path = (work / ("pupil-" + std::to_string(++made) + ".sqlite")).string();
    make_school_database(path);
    // `sql` is added after the clean-up, so each caller starts from Léa's two years alone and
    // changes one thing. IFNULL(child, id) applies the rule that a pupil without a child is his
    // own: Tom gives "tom" and is removed, whereas a bare comparison with NULL would keep him.
    run_sql(path,
            "DELETE FROM student WHERE IFNULL(child, id) <> 'lea';"
            "DELETE FROM student_skill WHERE student NOT LIKE 'lea%';"
            "DELETE FROM classroom WHERE id = 'other';"
            "DELETE FROM classroom_skill WHERE classroom = 'other';" +
                sql);
    return text_of(path);
}

// Each case changes one thing in a file known to be good, so the expected message can only come
// from that change. The readers of the archive, the marker, the schema and the rows are all
// reached this way.
TEST(ReadPupilFile, RefusesEveryHostileOrDamagedFileAndChangesNothing) {
    TempDir work;
    const std::string good = lea_file(work);
    const std::vector<ZipEntry> ours = read_zip(good);
    // Copies the sound entries each time, so one case never sees the changes of another. The extra
    // entries go last, after a valid marker and database.
    auto with = [&](std::vector<ZipEntry> extra) {
        std::vector<ZipEntry> entries = ours;
        entries.insert(entries.end(), extra.begin(), extra.end());
        return entries;
    };
    // Only replaces: if no entry has this name, the result is the sound file unchanged, and the
    // case would fail for not being refused.
    auto replacing = [&](const std::string& name, const std::string& content) {
        std::vector<ZipEntry> entries = ours;
        for (ZipEntry& entry : entries)
            if (entry.name == name) entry.content = content;
        return entries;
    };
    auto without = [&](const std::string& name) {
        std::vector<ZipEntry> entries = ours;
        std::erase_if(entries, [&](const ZipEntry& e) { return e.name == name; });
        return entries;
    };
    // Swaps the database and leaves the marker and media as they were, so the refusal must come
    // from looking inside the database.
    auto database = [&](const std::string& sql) {
        return replacing("data.sqlite", pupil_database(work.path(), sql));
    };
    const std::string good_bytes = text_of(good);

    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        std::string bytes;  // written instead of a zip when the entries are empty
        std::string error;
    };
    // Some cases also fix which check speaks first. Deleting every pupil leaves their results
    // orphaned, yet the answer must be "aucun élève" and not the damaged message. The second child
    // "x" is put in the existing classroom "ms", so nothing but the number of children is wrong.
    // Version 1 is answered as not ours, while version 7 is named in the message.
    const Case cases[] = {
        {"a text file", {}, "Bonjour.\n", kNotOurs},
        {"a cut file", {}, good_bytes.substr(0, good_bytes.size() / 2), kDamaged},
        {"a backup", without("tamarel-eleve.json"), "", kNotOurs},
        {"a backup's marker beside the pupil's", with({{"tamarel-backup.json", kMarker}}), "",
         forbidden("tamarel-backup.json")},
        {"a marker of another format", replacing("tamarel-eleve.json", R"({"format":9})"), "",
         kNotOurs},
        {"a marker that is not JSON", replacing("tamarel-eleve.json", "format 1"), "", kNotOurs},
        {"settings", with({{"settings.json", R"({"password":""})"}}), "",
         forbidden("settings.json")},
        {"an entry going up", with({{"../x.jpg", "evil"}}), "", forbidden("../x.jpg")},
        {"an entry going up from the pictures", with({{"pictures/../../x.jpg", "evil"}}), "",
         forbidden("pictures/../../x.jpg")},
        {"an absolute entry", with({{"/tmp/x.jpg", "evil"}}), "", forbidden("/tmp/x.jpg")},
        {"a symbolic link", with({{"pictures/l.jpg", "/etc/passwd", Type::symlink}}), "",
         forbidden("pictures/l.jpg")},
        {"a trigger",
         database("CREATE TRIGGER purge AFTER INSERT ON student BEGIN DELETE FROM student; END"),
         "", kForeign},
        {"a view", database("CREATE VIEW pupils AS SELECT * FROM student"), "", kForeign},
        {"two children",
         database("INSERT INTO student VALUES ('x', 'ms', 'X', '', NULL, 'x', NULL)"), "",
         "Ce fichier contient plusieurs enfants : ce n'est pas le carnet d'un seul élève."},
        {"no pupil", database("DELETE FROM student"), "", "Ce carnet ne contient aucun élève."},
        {"a pupil in a classroom the file lacks", database("DELETE FROM classroom WHERE id='ps'"),
         "", kDamaged},
        {"a database of the first schema version",
         database("UPDATE settings SET value = '1' WHERE id = 'version'"), "", kNotOurs},
        {"a database of an unknown version",
         database("UPDATE settings SET value = '7' WHERE id = 'version'"), "",
         "La base de données du carnet de l'élève vient d'une version inconnue de Tamarel "
         "(version 7)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        // A fresh folder for each case, so that anything written by one refused file cannot hide
        // in the snapshot of the next.
        make_data_folder(folder.path());
        const auto before = snapshot(folder.path());
        const std::string path = work / "hostile.tamarel-eleve";
        // The path is shared by all cases, so the previous file is removed first. On the first
        // round there is nothing to remove, which fs::remove accepts.
        fs::remove(path);
        if (c.entries.empty())
            write_text(path, c.bytes);
        else
            write_zip(path, c.entries);
        // The folder is given on purpose: this is the call that may write, so the unchanged
        // snapshot below means something.
        Outcome read = read_pupil_file({path, folder.path().string()});
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

TEST(ReadPupilFile, MovesInOnlyTheMediaHisRowsName) {
    TempDir work;
    const std::string good = lea_file(work);
    std::vector<ZipEntry> entries = read_zip(good);
    // The name is well formed and in a permitted folder, so the file is not refused. The entry is
    // simply not moved in, since no row of the database names it.
    entries.push_back({"pictures/stranger.jpg", "not named by any row"});
    const std::string file = work / "extra.tamarel-eleve";
    write_zip(file, entries);
    TempDir folder;
    make_data_folder(folder.path());
    Outcome read = read_pupil_file({file, folder.path().string()});
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_FALSE(fs::exists(folder.path() / "pictures/stranger.jpg"));
    // The portrait did not exist in this folder, so it is moved in here, unlike in the earlier
    // test where the folder had its own.
    EXPECT_TRUE(fs::exists(folder.path() / "pictures/lea-portrait.jpg"));
}

// Each kind of file is refused by the other's reader, in that reader's words.
TEST(ReadPupilFile, IsNotABackupNorABackupAPupilFile) {
    TempDir work;
    const std::string pupil = lea_file(work);
    Outcome as_backup = check_backup({pupil});
    ASSERT_FALSE(as_backup.ok());
    EXPECT_EQ(as_backup.error(), "La sauvegarde contient un chemin interdit : tamarel-eleve.json.");

    const std::string backup = work / "backup.zip";
    // The database inside is one that a pupil's file could hold, so the names of the entries alone
    // have to tell the two kinds apart. The expected message names the backup's marker as a
    // forbidden entry, where a backup without any marker would be answered with kNotOurs.
    write_zip(backup,
              {{"tamarel-backup.json", kMarker}, {"data.sqlite", pupil_database(work.path(), "")}});
    Outcome as_pupil = read_pupil_file({backup, std::nullopt});
    ASSERT_FALSE(as_pupil.ok());
    EXPECT_EQ(as_pupil.error(), forbidden("tamarel-backup.json"));
}

}  // namespace
}  // namespace tamarel
