/*
 * Moves small data folders on the real file system and compares what the source, the target and
 * the configuration hold before and after. Home lays out a filled source and a configuration that
 * points to it, and each case builds its own, so cases share no files. A MoveSeam forces copying
 * instead of linking and runs a hook at each step, which lets a test stop the move or damage its
 * staged files. Refusals and failures are checked with snapshots, which have to be taken once the
 * fixture is complete and before the move starts.
 */
#include "data_folder_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "test_support.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// Creates the missing parent folders, so a fixture can name a nested file directly.
void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    write_bytes(file, Bytes(text.begin(), text.end()));
}

std::string content(const fs::path& file) {
    Bytes b = read_bytes(file);
    return std::string(b.begin(), b.end());
}

// A data folder of the program: its database and settings, a picture in a
// sub-folder, a sound note, and a daily copy in backups/.
void fill_data_folder(const fs::path& folder, const std::string& tag) {
    // The tag tells two folders apart after a move: "new" gives pictures/new.jpg holding "picture
    // new". The names without a tag, such as pictures/school/logo.png, are the same in both
    // folders and collide when one is moved over the other.
    write_text(folder / "settings.json", "settings " + tag);
    write_text(folder / "data.sqlite", "database " + tag);
    write_text(folder / "pictures" / (tag + ".jpg"), "picture " + tag);
    write_text(folder / "pictures" / "school" / "logo.png", "logo " + tag);
    write_text(folder / "sons" / (tag + ".ogg"), "note " + tag);
    write_text(folder / "backups" / "data-2026-12-15.sqlite", "daily " + tag);
}

// Every file and folder below `folder` with its content: the whole state a
// failed move must leave as it found it.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> found;
    // A missing folder gives an empty map, where the iterator would throw.
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).string();
        // The marker makes an empty folder count, so one left behind or removed by a move shows as
        // a difference.
        found[relative] = entry.is_directory() ? "<folder>" : content(entry.path());
    }
    return found;
}

// Looks at direct children only. The prefix matches ".tamarel-move-a1b2c3" but not a staged file
// such as ".tamarel-0123.part".
bool has_staging(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".tamarel-move-")) return true;
    }
    return false;
}

// Another file system than /tmp, where a rename cannot reach.
std::string other_file_system() {
    struct stat a;
    struct stat b;
    // Different device numbers mean different file systems. The answer is empty when either path
    // cannot be examined or both are on one device, and the caller then skips its case.
    if (::stat("/dev/shm", &a) != 0 || ::stat("/tmp", &b) != 0 || a.st_dev == b.st_dev) return {};
    return "/dev/shm";
}

// The source folder and the configuration file of one move. `root` has to stay the first member,
// because the initializers of `src` and `config` use it.
struct Home {
    TempDir root;
    fs::path src = root.path() / "current";
    fs::path config = root.path() / "config" / "config.json";

    Home() {
        fill_data_folder(src, "new");
        write_text(src / "data.json", "{}");  // the imported legacy store stays
        // Gives {"dataPath":"<src>","kept":1}. The "kept" key has nothing to do with the move and
        // shows whether the rest of the configuration survives the rewrite.
        write_text(config, R"({"dataPath":")" + src.string() + R"(","kept":1})");
    }
    MoveDataArgs args(const fs::path& target) const {
        return {src.string(), target.string(), config.string()};
    }
};

// Checks the three sides of a successful move for each way of carrying the files: the target holds
// the new data, the configuration names the target, and the source keeps only data.json.
TEST(MoveData, TakesEverythingAlongSwitchesTheConfigurationAndThenEmptiesTheSource) {
    const std::string other = other_file_system();
    struct Case {
        const char* name;
        bool copy_only;
        bool on_other_disk;
        bool target_holds_data;
    };
    // The other-disk case leaves `copy_only` false, so the move has to find out by itself that
    // links cannot reach the target.
    const Case cases[] = {
        {"linked on one disk, into an empty folder", false, false, false},
        {"copied, into an empty folder", true, false, false},
        {"copied to another disk", false, true, false},
        {"linked over a data folder ('Écraser')", false, false, true},
        {"copied over a data folder ('Écraser')", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.on_other_disk && other.empty()) continue;
        Home home;
        TempDir elsewhere(c.on_other_disk ? other : "/tmp");
        const fs::path target = elsewhere.path() / "chosen";
        fs::create_directories(target);
        // The staging folder of an interrupted move must neither get the target refused as foreign
        // nor still be there at the end.
        write_text(target / ".tamarel-move-a1b2c3" / "data.sqlite", "a killed move's copy");
        // The old folder meets the new one both ways: its 2026-12-15 copy has the same name as the
        // source's, while the 2026-12-14 one has no counterpart.
        if (c.target_holds_data) {
            fill_data_folder(target, "old");
            write_text(target / "data.sqlite-journal", "journal old");
            write_text(target / "backups" / "data-2026-12-14.sqlite", "older daily old");
        }

        // A final separator on either folder names the same folder.
        MoveDataArgs args = home.args(target);
        args.src_folder += "/";
        Outcome outcome = move_data_with(args, {c.copy_only, {}});
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value(), true);

        EXPECT_EQ(content(target / "settings.json"), "settings new");
        EXPECT_EQ(content(target / "data.sqlite"), "database new");
        EXPECT_EQ(content(target / "pictures" / "new.jpg"), "picture new");
        EXPECT_EQ(content(target / "pictures" / "school" / "logo.png"), "logo new");
        EXPECT_EQ(content(target / "backups" / "data-2026-12-15.sqlite"), "daily new");
        EXPECT_EQ(content(target / "sons" / "new.ogg"), "note new");
        // The media folders are replaced, not merged: files known only to the old folder are gone.
        EXPECT_FALSE(fs::exists(target / "pictures" / "old.jpg"));
        EXPECT_FALSE(fs::exists(target / "sons" / "old.ogg"));
        // SQLite would take a journal lying beside the new database for its own and could roll old
        // pages back into it.
        EXPECT_FALSE(fs::exists(target / "data.sqlite-journal"));
        EXPECT_FALSE(has_staging(target));
        EXPECT_EQ(content(home.config), R"({"dataPath":")" + target.string() + R"(","kept":1})");
        // The emptied pictures, sons and backups folders must be gone too, not only their files.
        EXPECT_EQ(folder_entries(home.src), std::vector<std::string>{"data.json"});
        if (c.target_holds_data) {
            // The replaced database and its journal are kept, and so are the
            // target's own backups, one of them beside the moved copy of its name.
            std::map<std::string, std::string> kept;
            // The part of the name after the 23 characters of "data-avant-deplacement-" changes
            // from run to run, so it is replaced by "…" up to the first dot. The ending stays,
            // which keeps the database and its journal as two keys.
            for (const std::string& name : folder_entries(target / "backups"))
                kept[name.starts_with("data-avant-deplacement-")
                         ? name.substr(0, 23) + "…" + name.substr(name.find('.'))
                         : name] = content(target / "backups" / name);
            // On a clash the moved copy takes the plain name and the target's own gets "-2":
            // "daily old" is found in data-2026-12-15-2.sqlite. The 2026-12-14 copy clashes with
            // nothing and keeps its name.
            EXPECT_EQ(kept, (std::map<std::string, std::string>{
                                {"data-2026-12-14.sqlite", "older daily old"},
                                {"data-2026-12-15-2.sqlite", "daily old"},
                                {"data-2026-12-15.sqlite", "daily new"},
                                {"data-avant-deplacement-….sqlite", "database old"},
                                {"data-avant-deplacement-….sqlite-journal", "journal old"},
                            }));
        } else {
            EXPECT_EQ(folder_entries(target),
                      (std::vector<std::string>{"backups", "data.sqlite", "pictures",
                                                "settings.json", "sons"}));
        }
    }
}

// The three folders are optional: a source without them moves without error, and the target does
// not receive empty ones in their place.
TEST(MoveData, AFolderWithoutPicturesOrBackupsMovesItsFilesAlone) {
    Home home;
    fs::remove_all(home.src / "pictures");
    fs::remove_all(home.src / "sons");
    fs::remove_all(home.src / "backups");
    const fs::path target = home.root.path() / "chosen";
    fs::create_directories(target);

    Outcome outcome = move_data(home.args(target));
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(folder_entries(target), (std::vector<std::string>{"data.sqlite", "settings.json"}));
}

// Some cases stop the move with an error from the hook. Others damage a staged copy and answer
// success, so that the move's own verification has to notice. The last gives no fault and relies
// on an unusable configuration path.
TEST(MoveData, AFailureAtAnyStepLeavesBothFoldersAsTheyWereAndNoStaging) {
    struct Case {
        const char* name;
        bool copy_only;
        MoveStep step;
        // Runs at `step`; its answer is the step's.
        std::function<Status(const fs::path& staging)> fault;
        bool bad_config = false;
        std::string error;
    };
    const auto fail = [](const fs::path&) { return Status::failure("Panne simulée"); };
    const Case cases[] = {
        {"stopped once staged", false, MoveStep::staged, fail, false, "Panne simulée"},
        {"stopped once verified", true, MoveStep::verified, fail, false, "Panne simulée"},
        {"stopped once placed", false, MoveStep::placed, fail, false, "Panne simulée"},
        {"stopped once placed, after a copy", true, MoveStep::placed, fail, false, "Panne simulée"},
        {"a copied picture that differs from its original", true, MoveStep::staged,
         [](const fs::path& staging) {
             // "logo nex" is as long as "logo new", so comparing sizes is not enough to find it:
             // the bytes have to be compared. The case forces copies because a linked staged file
             // is the original itself under a second name.
             write_text(staging / "pictures" / "school" / "logo.png", "logo nex");
             return Status::success();
         },
         false,
         "La copie de « pictures/school/logo.png » ne correspond pas à l'original : "
         "les données n'ont pas été déplacées."},
        {"a copied database cut short", true, MoveStep::staged,
         [](const fs::path& staging) {
             // Keeps the first 8 of the 12 bytes of "database new": what is there matches the
             // original, and only the missing end gives it away.
             write_text(staging / "data.sqlite", "database");
             return Status::success();
         },
         false,
         "La copie de « data.sqlite » ne correspond pas à l'original : les données "
         "n'ont pas été déplacées."},
        {"a configuration that cannot be written", false, MoveStep::staged, nullptr, true,
         "Fichier introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const fs::path target = home.root.path() / "chosen";
        fill_data_folder(target, "old");
        // A configuration file is accepted in a target, so the move gets past the folder check;
        // the snapshot then shows that it was left alone.
        write_text(target / "config.json", "{}");
        MoveDataArgs args = home.args(target);
        // The "gone" folder is not created, so there is no configuration file at this path.
        if (c.bad_config) args.config_file = (home.root.path() / "gone" / "config.json").string();
        // Taken after the last fixture file is written. The configuration lies outside both
        // folders and needs its own comparison.
        const auto src_before = snapshot(home.src);
        const auto target_before = snapshot(target);
        const std::string config_before = content(home.config);

        MoveSeam seam{c.copy_only, [&](MoveStep step, const std::string& staging) {
                          // Steps other than the chosen one answer success and let the move go on.
                          // The test on `c.fault` is needed because calling an empty std::function
                          // throws.
                          return step == c.step && c.fault ? c.fault(staging) : Status::success();
                      }};
        Outcome outcome = move_data_with(args, seam);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.error);
        EXPECT_EQ(snapshot(home.src), src_before);
        // Snapshots include hidden names, so this also fails on a staging folder left in the
        // target.
        EXPECT_EQ(snapshot(target), target_before);
        EXPECT_EQ(content(home.config), config_before);
    }
}

// Both entry points must agree: inspect_folder refuses the folder, and move_data refuses it again
// with the same sentence before changing either side.
TEST(MoveData, AFolderHoldingAnythingButOurFilesIsRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // a final "/" makes a folder
    };
    // Names that are ours are not enough alone: pictures, backups, logs or a journal need the file
    // they belong with, and one foreign name spoils a folder that has a database. In the last case
    // the final "/" makes a folder called data.sqlite, so the kind of entry counts as well as its
    // name.
    const Case cases[] = {
        {"the teacher's photographs in a pictures folder", {"pictures/vacances.jpg"}},
        {"settings beside the teacher's own file", {"settings.json", "lettre.odt"}},
        {"backups without a database", {"backups/data-2026-12-15.sqlite"}},
        {"a data folder with a foreign file", {"data.sqlite", "pictures/", "notes.txt"}},
        {"a data folder with a foreign folder", {"data.sqlite", "Photos/"}},
        {"a hidden file", {".directory"}},
        {"a log folder away from our configuration", {"logs/Tamarel.log"}},
        {"a journal without its database", {"data.sqlite-journal"}},
        {"a folder named as our database", {"data.sqlite/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const fs::path target = home.root.path() / "chosen";
        fs::create_directories(target);
        for (const std::string& file : c.files) {
            if (file.ends_with("/"))
                fs::create_directories(target / file);
            else
                write_text(target / file, "mine");
        }
        const auto src_before = snapshot(home.src);
        const auto target_before = snapshot(target);

        auto inspected = inspect_folder(target.string());
        ASSERT_FALSE(inspected.ok());
        EXPECT_EQ(inspected.error(), kForeignFolderText);
        Outcome outcome = move_data(home.args(target));
        ASSERT_FALSE(outcome.ok());
        // Written out instead of using kForeignFolderText, so that a change to the sentence shown
        // to the user fails here.
        EXPECT_EQ(outcome.error(),
                  "Ce dossier contient d'autres fichiers. Choisissez un dossier vide ou un dossier "
                  "de données Tamarel.");
        EXPECT_EQ(snapshot(home.src), src_before);
        EXPECT_EQ(snapshot(target), target_before);
    }

    // A link named as our database is no database of ours either.
    Home home;
    const fs::path target = home.root.path() / "linked";
    fs::create_directories(target);
    // The link leads to a real database, so a check that followed it would take this for a data
    // folder.
    fs::create_symlink(home.src / "data.sqlite", target / "data.sqlite");
    EXPECT_FALSE(inspect_folder(target.string()).ok());
}

// The accepted side of the folder check. FolderKind::empty means no data to replace, not an
// absence of files: settings, temporaries, a configuration and its logs all count as empty.
TEST(MoveData, OurOwnFilesAloneMakeAnEmptyFolderOrADataFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        FolderKind kind;
    };
    // data.sqlite or the older data.json makes a data folder; settings.json alone does not. The
    // log folder refused on its own in the test above is accepted here because config.json lies
    // beside it.
    const Case cases[] = {
        {"nothing", {}, FolderKind::empty},
        {"only temporaries", {".tamarel-move-1a2b3c/", ".tamarel-0123.part"}, FolderKind::empty},
        {"settings alone", {"settings.json"}, FolderKind::empty},
        {"a configuration folder",
         {"config.json", "config.json.endommagé-2026-12-15", "logs/Tamarel.log"},
         FolderKind::empty},
        {"a data folder",
         {"data.sqlite", "data.sqlite-journal", "settings.json", "pictures/a.jpg", "sons/a.ogg",
          "backups/data-2026-12-15.sqlite", "settings.json.endommagé-2026-12-15"},
         FolderKind::data},
        {"the store of older versions", {"data.json", "settings.json"}, FolderKind::data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        for (const std::string& file : c.files) {
            if (file.ends_with("/"))
                fs::create_directories(root.path() / file);
            else
                write_text(root.path() / file, "ours");
        }
        auto inspected = inspect_folder(root.path().string());
        ASSERT_TRUE(inspected.ok()) << inspected.error();
        EXPECT_EQ(inspected.value(), c.kind);
    }
}

// Nesting is refused in both directions, since replacing or emptying one folder would reach into
// the other.
TEST(MoveData, FoldersInsideEachOthersDataOrMissingAreRefused) {
    struct Case {
        const char* name;
        std::string target;  // below the home's root
        std::string src;
        std::string error;
    };
    const std::string nested =
        "Les données ne peuvent pas être déplacées dans ce dossier : il se trouve dans le dossier "
        "des données, ou le contient.";
    const Case cases[] = {
        {"target inside the source's pictures", "current/pictures/nouveau", "current", nested},
        {"target inside the source's backups", "current/backups/x", "current", nested},
        {"source inside the target's pictures", "chosen", "chosen/pictures/current", nested},
        {"target folder missing", "absent", "current", "Fichier introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const fs::path root = home.root.path();
        // The nested source lies in chosen/pictures/current, inside a target that is a full data
        // folder itself. Home's own "current" folder then takes no part in the move.
        if (c.src != "current") {
            fill_data_folder(root / "chosen", "old");
            fill_data_folder(root / c.src, "new");
        }
        fs::create_directories(root / c.target);
        // Created just above like the other targets, then removed, so that only the last folder of
        // the path is missing.
        if (c.target == "absent") fs::remove(root / c.target);
        const auto before = snapshot(root);

        Outcome outcome =
            move_data({(root / c.src).string(), (root / c.target).string(), home.config.string()});
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.error);
        // The snapshot starts at the common root, so it covers the source, the target and the
        // configuration at once.
        EXPECT_EQ(snapshot(root), before);
    }
}

// Treating the two spellings as two folders would end with the source being emptied, and with it
// the only copy of the data. The move has to recognise the same folder behind a final separator or
// a link, and succeed without touching it.
TEST(MoveData, MovingAFolderOntoItselfKeepsItsData) {
    Home home;
    fs::create_symlink(home.src, home.root.path() / "link");
    const auto before = snapshot(home.root.path());

    for (const std::string& target :
         {home.src.string() + "/", (home.root.path() / "link").string()}) {
        SCOPED_TRACE(target);
        Outcome outcome = move_data(home.args(target));
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        // The root includes config.json, so dataPath must still hold the original path even when
        // the target was given as the link.
        EXPECT_EQ(snapshot(home.root.path()), before);
    }
}

}  // namespace
}  // namespace tamarel
