// A restoration seen at every moment a crash could stop it, and the files
// of an older export that it leaves out.
#include "backup_restore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "backup_export.h"
#include "backup_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

std::vector<std::string> starting_with(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& name : folder_entries(folder))
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    return found;
}

// Each step is looked at once it is on disk: a kill there leaves exactly
// this folder (and the staging folder, which the start-up sweep removes).
// The next start must find a whole database, the old one or the restored
// one, and settings of one side or the other; never a missing file.
TEST(RestoreBackup, AtEveryStepTheDataFolderHoldsAWholeDatabase) {
    TempDir work;
    const fs::path source = work.path() / "source";
    make_data_folder(source);
    run_sql(source / "data.sqlite",
            "INSERT INTO classroom VALUES ('c3', 'Classe 3', 2026, 0);"
            "INSERT INTO classroom VALUES ('c4', 'Classe 4', 2026, 0)");
    write_text(source / "settings.json", R"({"schoolName":"École restaurée"})");
    const std::string zip = work / "sauvegarde.zip";
    ASSERT_TRUE(export_backup({source.string(), zip, ""}, nullptr).ok());

    const fs::path folder = work.path() / "donnees";
    make_data_folder(folder);
    fs::remove(folder / "pictures" / "anciennes" / "été.png");
    const std::string old_database = text_of(folder / "data.sqlite");
    const std::string old_settings = text_of(folder / "settings.json");
    struct stat old_info;
    ASSERT_EQ(::stat((folder / "data.sqlite").c_str(), &old_info), 0);

    std::vector<std::string> steps;
    Outcome restored = restore_backup({zip, folder.string()}, [&](const char* step) {
        SCOPED_TRACE(step);
        steps.push_back(step);
        const std::string database = (folder / "data.sqlite").string();
        EXPECT_EQ(query_column(database, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        const auto classrooms = query_column(database, "SELECT count(*) FROM classroom");
        const bool replaced = steps.size() >= 2;
        EXPECT_EQ(classrooms, std::vector<std::string>{replaced ? "4" : "2"});
        const std::string settings = text_of(folder / "settings.json");
        EXPECT_EQ(settings, steps.size() >= 4 ? text_of(source / "settings.json") : old_settings);
        // The old database is kept aside before it leaves its name.
        const auto kept = starting_with(folder / "backups", "data-avant-restauration-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(text_of(folder / "backups" / kept[0]), old_database);
    });
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(steps,
              (std::vector<std::string>{"database kept", "database replaced", "settings kept",
                                        "settings replaced", "picture added"}));
    // Where the file system allows, the kept database is the same file
    // under a second name: no copy of a year's database is needed.
    const auto kept = starting_with(folder / "backups", "data-avant-restauration-");
    ASSERT_EQ(kept.size(), 1u);
    struct stat kept_info;
    ASSERT_EQ(::stat((folder / "backups" / kept[0]).c_str(), &kept_info), 0);
    EXPECT_EQ(kept_info.st_ino, old_info.st_ino);
    EXPECT_EQ(kept_info.st_nlink, 1u);
    EXPECT_EQ(folder_entries(folder),
              (std::vector<std::string>{"backups", "data.sqlite", "pictures", "settings.json"}));
}

// An export made before the program left its temporaries out may hold a
// picture import's staged file: it is read like every entry, never restored.
TEST(RestoreBackup, TheProgramsTemporariesInAnOlderExportAreNotRestored) {
    TempDir work;
    const fs::path source = work.path() / "source";
    make_data_folder(source);
    const std::string zip = work / "sauvegarde.zip";
    write_zip(zip, {{"tamarel-backup.json", R"({"format":1})"},
                    {"data.sqlite", text_of(source / "data.sqlite")},
                    {"pictures/photo.jpg", "jpeg"},
                    {"pictures/.tamarel-Ab12Cd.part", "half a picture"}});
    const fs::path folder = work.path() / "donnees";
    fs::create_directories(folder);

    ASSERT_TRUE(check_backup({zip}).ok());
    Outcome restored = restore_backup({zip, folder.string()});
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(folder_entries(folder / "pictures"), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(folder_entries(folder),
              (std::vector<std::string>{"backups", "data.sqlite", "pictures"}));
}

// The copy the page asks for before it changes the schema: a whole copy
// under a name of its own, the database itself untouched, a second copy in
// the same second never over the first; a failure leaves nothing.
TEST(KeepDatabaseBeforeUpgrade, CopiesTheDatabaseUnderANameOfItsOwn) {
    TempDir work;
    const fs::path folder = work.path() / "donnees";
    make_data_folder(folder);
    const std::string database = text_of(folder / "data.sqlite");

    Outcome first = keep_database_before_upgrade({folder.string()});
    ASSERT_TRUE(first.ok()) << first.error();
    Outcome second = keep_database_before_upgrade({folder.string()});
    ASSERT_TRUE(second.ok()) << second.error();
    const std::string name = first.value().get<std::string>();
    EXPECT_TRUE(name.starts_with("data-avant-mise-a-jour-") && name.ends_with(".sqlite")) << name;
    EXPECT_NE(second.value().get<std::string>(), name);
    const auto kept = starting_with(folder / "backups", "data-avant-mise-a-jour-");
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(folder_entries(folder / "backups").size(), 2u);
    for (const auto& copy : kept) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(query_column(folder / "backups" / copy, "SELECT name FROM classroom ORDER BY id"),
                  (std::vector<std::string>{"Classe 1", "Classe 2"}));
        EXPECT_TRUE(check_backup({(folder / "backups" / copy).string()}).ok());
    }
    EXPECT_EQ(text_of(folder / "data.sqlite"), database);

    const fs::path empty = work.path() / "vide";
    fs::create_directories(empty);
    Outcome missing = keep_database_before_upgrade({empty.string()});
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with(
        "La copie de la base de données avant sa mise à jour a échoué : "))
        << missing.error();
    EXPECT_TRUE(folder_entries(empty / "backups").empty());
}

}  // namespace
}  // namespace tamarel
