// The export to one zip and its restoration, through the command table as
// the page calls them, and the export on a full disk.
#include "backup_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <random>

#include "backup_restore.h"
#include "backup_support.h"
#include "build_info.h"
#include "command_table.h"
#include "system_error.h"

namespace tamarel {
namespace {

namespace fs = std::filesystem;
using namespace tamarel::testing;

// Holds copies of what the emit hook received, so a test can look at the events after the call
// that caused them is over.
struct Event {
    std::string name;
    Json payload;
    std::string sender;
};

// The command table with an emit hook that records the events.
struct Table {
    Dispatcher dispatcher{1};
    // Held while the hook appends to events. call() waits on a future, so the hook may run on
    // another thread than the test's.
    std::mutex mutex;
    std::vector<Event> events;

    // The hook keeps a pointer to this Table, which must therefore stay where it was built; the
    // mutex member already rules out copying and moving it.
    Table() {
        HostHooks hooks;
        hooks.emit = [this](const std::string& event, const Json& payload,
                            const std::string& sender) {
            std::lock_guard lock(mutex);
            events.push_back({event, payload, sender});
        };
        register_command_table(dispatcher, hooks);
    }

    // Makes the asynchronous dispatch a blocking call: the callback fulfils a promise that lives
    // in this frame, and get() holds the frame until then. A command that never answered would
    // hang the test here. The context "main" is the sender that the progress events are later
    // expected to carry.
    Outcome call(const std::string& cmd, const Json& args) {
        std::promise<Outcome> answer;
        auto future = answer.get_future();
        dispatcher.dispatch(cmd, args, CallContext{"main"},
                            [&answer](Outcome o) { answer.set_value(std::move(o)); });
        return future.get();
    }
};

// Keeps the order of the entries, so comparing the result with a list checks their order in the
// zip as well as their names.
std::vector<std::string> names_in(const std::vector<ZipEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

// rfind with position 0 can match at the start of the name alone, which makes it a "starts with"
// test. Names come back in the order of folder_entries, which the callers use when they index the
// result.
std::vector<std::string> matching(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& name : folder_entries(folder))
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    return found;
}

// Exports through the command table, changes the data folder in four ways, restores, then checks
// what came back, what was left alone and what was put aside.
TEST(ExportBackup, RoundTripBringsBackDataSettingsAndPictures) {
    TempDir work;
    const fs::path folder = work.path() / "donnees";
    make_data_folder(folder);
    // Taken before the export: the reference for the bytes in the zip and, later, for the restored
    // settings.
    const auto exported_state = snapshot(folder);
    const std::string zip = work / "Tamarel-sauvegarde-2026-12-15.zip";
    write_text(zip, "an older export under the same name");

    Table table;
    Outcome exported =
        table.call("export_backup", {{"dataFolder", folder.string()}, {"target", zip}});
    ASSERT_TRUE(exported.ok()) << exported.error();
    EXPECT_EQ(exported.value(), true);
    // The whole listing is compared, so a temporary file left beside the zip would fail here.
    EXPECT_EQ(folder_entries(work.path()),
              (std::vector<std::string>{"Tamarel-sauvegarde-2026-12-15.zip", "donnees"}));

    // The checks below use fixed positions: 0 is the marker, 2 the settings, 3 the first picture.
    // The database at 1 is judged by a query after the restoration, not by its bytes.
    const auto entries = read_zip(zip);
    EXPECT_EQ(names_in(entries), (std::vector<std::string>{
                                     "tamarel-backup.json", "data.sqlite", "settings.json",
                                     "pictures/4c1d0b9e-photo.jpg", "pictures/anciennes/été.png"}));
    const Json marker = Json::parse(entries[0].content);
    EXPECT_EQ(marker["format"], 1);
    EXPECT_EQ(marker["appVersion"], kAppVersion);
    // The time differs at each run, so its length alone is checked: 20 characters, as in the
    // sample.
    EXPECT_EQ(marker["created"].get<std::string>().size(),
              std::string("2026-12-15T09:00:00Z").size());
    EXPECT_EQ(entries[2].content, exported_state.at("settings.json"));
    EXPECT_EQ(entries[3].content, exported_state.at("pictures/4c1d0b9e-photo.jpg"));

    // Progress to the calling window: from 0 to all five entries, counting up.
    ASSERT_GE(table.events.size(), 2u);
    // The total of 5 is the marker, the database, the settings and two pictures. How many events
    // come between the first and the last is left open.
    EXPECT_EQ(table.events.front().payload, (Json{{"done", 0}, {"total", 5}}));
    EXPECT_EQ(table.events.back().payload, (Json{{"done", 5}, {"total", 5}}));
    for (const Event& e : table.events) {
        EXPECT_EQ(e.name, "backup-progress");
        EXPECT_EQ(e.sender, "main");
    }

    // A day later: a classroom deleted, the settings changed, a new picture.
    run_sql(folder / "data.sqlite", "DELETE FROM classroom WHERE id = 'c2'");
    write_text(folder / "settings.json", R"({"schoolName":"Autre école"})");
    // This picture is not in the zip, so the restoration must leave it; the one removed next is in
    // the zip and must come back.
    write_text(folder / "pictures" / "nouvelle.jpg", "new");
    fs::remove(folder / "pictures" / "anciennes" / "été.png");
    // Read after the deletion, to prove later that the file put aside is this very database, byte
    // for byte.
    const std::string changed_database = text_of(folder / "data.sqlite");

    Outcome checked = table.call("check_backup", {{"path", zip}});
    ASSERT_TRUE(checked.ok()) << checked.error();
    Outcome restored =
        table.call("restore_backup", {{"path", zip}, {"dataFolder", folder.string()}});
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restored.value(), true);

    EXPECT_EQ(query_column(folder / "data.sqlite", "SELECT name FROM classroom ORDER BY name"),
              (std::vector<std::string>{"Classe 1", "Classe 2"}));
    EXPECT_EQ(text_of(folder / "settings.json"), exported_state.at("settings.json"));
    EXPECT_EQ(text_of(folder / "pictures" / "anciennes" / "été.png"), "png bytes");
    EXPECT_EQ(text_of(folder / "pictures" / "nouvelle.jpg"), "new");
    // What was there before is kept, outside the rotation's names.
    const auto kept_data = matching(folder / "backups", "data-avant-restauration-");
    const auto kept_settings = matching(folder / "backups", "settings-avant-restauration-");
    ASSERT_EQ(kept_data.size(), 1u);
    ASSERT_EQ(kept_settings.size(), 1u);
    EXPECT_EQ(text_of(folder / "backups" / kept_data[0]), changed_database);
    EXPECT_EQ(text_of(folder / "backups" / kept_settings[0]), R"({"schoolName":"Autre école"})");
    // Nothing staged or journalled may remain in the data folder; backups is the one new name.
    EXPECT_EQ(folder_entries(folder),
              (std::vector<std::string>{"backups", "data.sqlite", "pictures", "settings.json"}));

    // Restored again in the same second: the first kept files stay.
    restored = table.call("restore_backup", {{"path", zip}, {"dataFolder", folder.string()}});
    ASSERT_TRUE(restored.ok()) << restored.error();
    // Two kept databases, with the first still holding its old bytes, mean that the second
    // restoration chose another name instead of overwriting.
    EXPECT_EQ(matching(folder / "backups", "data-avant-restauration-").size(), 2u);
    EXPECT_EQ(text_of(folder / "backups" / kept_data[0]), changed_database);
}

// A restoration of a zip from another system's tool could leave a picture
// whose name is not UTF-8, which libarchive cannot write (it crashed the
// program); a picture import under way leaves a staged file. Neither is
// saved, the rest of the year is, and the name left out is logged.
TEST(ExportBackup, LeavesOutNamesThatAreNotUtf8AndTheProgramsTemporaries) {
    TempDir work;
    const fs::path folder = work.path() / "donnees";
    make_data_folder(folder);
    const fs::path pictures = folder / "pictures";
    // In Latin-1 the byte E9 is é. In UTF-8 it opens a three-byte sequence, which the letter t
    // cannot continue, so the name is invalid. The escape ends before t because t is no
    // hexadecimal digit.
    write_text(pictures / "photo-\xe9t\xe9.jpg", "latin-1 name");
    // The byte FF occurs nowhere in UTF-8. The file put inside has a plain name, but its path goes
    // through this folder, so it has to be left out too.
    fs::create_directories(pictures / "dossier-\xff");
    write_text(pictures / "dossier-\xff" / "dedans.jpg", "under a latin-1 folder");
    write_text(pictures / ".tamarel-Ab12Cd.part", "an import under way");
    fs::create_directories(pictures / ".tamarel-import-Ab12Cd");
    write_text(pictures / ".tamarel-import-Ab12Cd" / "x.jpg", "inside a temporary folder");
    std::vector<std::string> logged;
    // The sink refers to a local vector, so it must be removed before this test returns.
    set_diagnostics_sink([&](const std::string& line) { logged.push_back(line); });

    const std::string zip = work / "sauvegarde.zip";
    Outcome exported = export_backup({folder.string(), zip, ""}, nullptr);
    // Comes before the first ASSERT, which returns from the test on failure and would leave the
    // sink pointing at a destroyed vector.
    set_diagnostics_sink(nullptr);
    ASSERT_TRUE(exported.ok()) << exported.error();
    // The order in which a folder is walked is not fixed, so the lines are sorted before they are
    // compared.
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(
        names_in(read_zip(zip)),
        (std::vector<std::string>{"tamarel-backup.json", "data.sqlite", "settings.json",
                                  "pictures/4c1d0b9e-photo.jpg", "pictures/anciennes/été.png"}));
    // Two lines for three files and folders with bad paths: the folder is logged once and the file
    // in it not at all. The temporaries are left out without a word. Each invalid byte shows as
    // one U+FFFD, so the photo's name has two.
    EXPECT_EQ(logged,
              (std::vector<std::string>{
                  "export_backup: left out " + (pictures / "dossier-\uFFFD").string() +
                      ", whose name is not UTF-8",
                  "export_backup: left out " + (pictures / "photo-\uFFFDt\uFFFD.jpg").string() +
                      ", whose name is not UTF-8"}));
    EXPECT_EQ(folder_entries(work.path()), (std::vector<std::string>{"donnees", "sauvegarde.zip"}));
    EXPECT_TRUE(check_backup({zip}).ok());
}

// Sound notes live beside the pictures and travel the same way: saved but
// for a recording under way, restored when missing, never replaced.
TEST(ExportBackup, SoundNotesAreSavedAndRestoredLikePictures) {
    TempDir work;
    const fs::path folder = work.path() / "donnees";
    make_data_folder(folder);
    const fs::path sons = folder / "sons";
    fs::create_directories(sons);
    write_text(sons / "0b7c8d2e-note.ogg", "OggS a child's words");
    write_text(sons / "1f2e3d4c-note.ogg", "OggS a rhyme");
    write_text(sons / ".tamarel-rec-9a8b7c6d.ogg", "a recording under way");

    Table table;
    const std::string zip = work / "sauvegarde.zip";
    ASSERT_TRUE(
        table.call("export_backup", {{"dataFolder", folder.string()}, {"target", zip}}).ok());
    // The sound notes come after the pictures, and the recording under way is absent.
    EXPECT_EQ(names_in(read_zip(zip)),
              (std::vector<std::string>{"tamarel-backup.json", "data.sqlite", "settings.json",
                                        "pictures/4c1d0b9e-photo.jpg", "pictures/anciennes/été.png",
                                        "sons/0b7c8d2e-note.ogg", "sons/1f2e3d4c-note.ogg"}));
    Outcome checked = table.call("check_backup", {{"path", zip}});
    ASSERT_TRUE(checked.ok()) << checked.error();

    // One note goes missing and the other changes, so a single restoration shows both rules: the
    // first is written again, the second keeps its newer content.
    fs::remove(sons / "0b7c8d2e-note.ogg");
    write_text(sons / "1f2e3d4c-note.ogg", "OggS recorded again since");
    Outcome restored =
        table.call("restore_backup", {{"path", zip}, {"dataFolder", folder.string()}});
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(text_of(sons / "0b7c8d2e-note.ogg"), "OggS a child's words");
    EXPECT_EQ(text_of(sons / "1f2e3d4c-note.ogg"), "OggS recorded again since");

    // Into a data folder that never had a note, the folder comes with them.
    fs::remove_all(sons);
    restored = table.call("restore_backup", {{"path", zip}, {"dataFolder", folder.string()}});
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(folder_entries(sons),
              (std::vector<std::string>{"0b7c8d2e-note.ogg", "1f2e3d4c-note.ogg"}));
}

// Each case has one bad argument and the exact message expected for it, which names the argument,
// the command and the reason.
TEST(ExportBackup, TheBackupCommandsCheckTheirArgumentsFirst) {
    Table table;
    struct Case {
        const char* cmd;
        Json args;
        std::string error;
    };
    // The path with a NUL is built with an explicit length, since a string made from the literal
    // alone would stop at the NUL. The 17 characters are the 10 of "/tmp/a.zip", the NUL, the 5 of
    // "/../b" and the literal's own terminator.
    const Case cases[] = {
        {"backup_daily", Json::object(),
         "invalid args `dataFolder` for command `backup_daily`: missing required key dataFolder"},
        {"export_backup",
         {{"dataFolder", "/tmp"}},
         "invalid args `target` for command `export_backup`: missing required key target"},
        {"check_backup",
         {{"path", 3}},
         "invalid args `path` for command `check_backup`: expected a text"},
        // Read from wherever the program was started, it would name another file.
        {"check_backup",
         {{"path", "sauvegarde.zip"}},
         "invalid args `path` for command `check_backup`: expected an absolute path"},
        {"restore_backup",
         {{"path", std::string("/tmp/a.zip\0/../b", 17)}, {"dataFolder", "/tmp"}},
         "invalid args `path` for command `restore_backup`: a path cannot hold a NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        Outcome outcome = table.call(c.cmd, c.args);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.error);
    }
}

TEST(ExportBackup, ARestorationThatFailsHalfwayPutsEverythingBack) {
    TempDir work;
    const fs::path folder = work.path() / "donnees";
    make_data_folder(folder);
    const std::string zip = work / "sauvegarde.zip";
    ASSERT_TRUE(export_backup({folder.string(), zip, ""}, nullptr).ok());
    // The database and settings can move, the pictures cannot: where the
    // pictures folder should be, a file.
    run_sql(folder / "data.sqlite", "DELETE FROM classroom");
    fs::remove_all(folder / "pictures");
    write_text(folder / "pictures", "not a folder");
    // Made before the snapshot, so the backups folder itself cannot be a difference between the
    // two states.
    fs::create_directories(folder / "backups");
    // The database was emptied after the export and so differs from the one in the zip: a restored
    // database left in place after the failure would show in the comparison.
    const auto before = snapshot(folder);

    Outcome restored = restore_backup({zip, folder.string()});
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error(),
              "La restauration de la sauvegarde a échoué : Un élément du chemin n'est pas un "
              "dossier");
    EXPECT_EQ(snapshot(folder), before);
}

TEST(ExportBackup, AnAutomaticBackupRestoresTheDatabaseAlone) {
    TempDir work;
    const fs::path folder = work.path() / "donnees";
    make_data_folder(folder);
    const std::string automatic = work / "data-2026-12-14.sqlite";
    // Five classrooms against the two of make_data_folder, so the count read afterwards tells
    // which database is in place.
    make_tamarel_database(automatic, 5);
    // A journal left by a crash belongs to the database it was written for.
    write_text(folder / "data.sqlite-journal", "journal");
    const auto before = snapshot(folder);

    Outcome restored = restore_backup({automatic, folder.string()});
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(query_column(folder / "data.sqlite", "SELECT count(*) FROM classroom"),
              std::vector<std::string>{"5"});
    EXPECT_EQ(text_of(folder / "settings.json"), before.at("settings.json"));
    const auto kept = matching(folder / "backups", "data-avant-restauration-");
    // The database and its journal are both put aside. The shorter name sorts first, so kept[0] is
    // the database.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(text_of(folder / "backups" / kept[0]), before.at("data.sqlite"));
    // SQLite looks for a journal under the database's name plus "-journal", so the pair must share
    // its new name to stay usable together.
    EXPECT_EQ(kept[1], kept[0] + "-journal");
    // Left here, the old journal would sit beside the restored database, and SQLite could take it
    // for that database's own.
    EXPECT_FALSE(fs::exists(folder / "data.sqlite-journal"));
    // The automatic backup is still there after the restoration, with the size of the database now
    // in use: it was copied, not moved.
    EXPECT_EQ(text_of(automatic).size(), fs::file_size(folder / "data.sqlite"));
}

// The day a restoration is for: the current file is no sound database.
// It is moved aside as it is, never read, whatever is wrong with it.
TEST(ExportBackup, ARestorationKeepsADamagedDatabaseAsItIs) {
    // damage receives the bytes of a sound database and returns what to put in its place. The
    // lambdas capture nothing, which lets them convert to a plain function pointer.
    struct Case {
        const char* name;
        std::string (*damage)(const std::string& sound);
    };
    const Case cases[] = {
        {"not a database", [](const std::string&) { return std::string(5000, 'x'); }},
        {"cut in half", [](const std::string& sound) { return sound.substr(0, sound.size() / 2); }},
        {"a scrambled page",
         [](const std::string& sound) {
             std::string bytes = sound;
             // Overwrites 4096 bytes from the middle on. The length stays the same from 8192 bytes
             // up, where the second half holds at least 4096 bytes, and the header at the start is
             // untouched.
             bytes.replace(bytes.size() / 2, 4096, 4096, '\x5a');
             return bytes;
         }},
        {"empty", [](const std::string&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const fs::path folder = work.path() / "donnees";
        make_data_folder(folder);
        const std::string automatic = work / "data-2026-12-14.sqlite";
        make_tamarel_database(automatic, 3);
        // Kept in memory, because the file put aside must equal these bytes exactly, even when
        // there are none.
        const std::string damaged = c.damage(text_of(folder / "data.sqlite"));
        write_text(folder / "data.sqlite", damaged);

        Outcome restored = restore_backup({automatic, folder.string()});
        ASSERT_TRUE(restored.ok()) << restored.error();
        EXPECT_EQ(query_column(folder / "data.sqlite", "SELECT count(*) FROM classroom"),
                  std::vector<std::string>{"3"});
        const auto kept = matching(folder / "backups", "data-avant-restauration-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(text_of(folder / "backups" / kept[0]), damaged);
    }
}

TEST(ExportBackup, AFailedExportLeavesNothingUnderAnyName) {
    TempDir work;
    const fs::path folder = work.path() / "donnees";
    make_data_folder(folder);
    struct Case {
        const char* name;
        std::string target;
        std::string error;
    };
    // The last target reaches the settings through "pictures/..", so its text differs from the
    // direct path: comparing the two as strings would not find that they are the same file.
    const Case cases[] = {
        {"a folder that does not exist", work / "absent/sauvegarde.zip",
         "L'export de la sauvegarde a échoué : Fichier introuvable"},
        {"a target that is a folder", folder.string(),
         "L'export de la sauvegarde a échoué : Ce chemin est un dossier"},
        {"the database itself", (folder / "data.sqlite").string(),
         "Choisissez un autre emplacement : la sauvegarde remplacerait les données qu'elle "
         "sauvegarde."},
        {"the settings, by another name", (folder / "pictures" / ".." / "settings.json").string(),
         "Choisissez un autre emplacement : la sauvegarde remplacerait les données qu'elle "
         "sauvegarde."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Covers the data folder as well as the target's, so the refused export may neither leave
        // a file nor alter the data.
        const auto before = snapshot(work.path());
        Outcome outcome = export_backup({folder.string(), c.target, ""}, nullptr);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), c.error);
        EXPECT_EQ(snapshot(work.path()), before);
    }
    // Without a database there is nothing to save, and the export must fail instead of writing a
    // zip of settings and pictures.
    fs::remove(folder / "data.sqlite");
    Outcome outcome = export_backup({folder.string(), work / "s.zip", ""}, nullptr);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "L'export de la sauvegarde a échoué : Fichier introuvable");
}

// What a child process reports of an export run under a limit: the answer
// and the files left in the target's folder.
struct LimitedRun {
    // Stays true unless the child reports that its limit could not be set; the other fields then
    // stay empty.
    bool available = true;
    std::string answer;
    std::vector<std::string> left;
    // The content of the target file after the export, to be compared with what was there before
    // it.
    std::string previous;
};

// Runs the export in a child, where `limit` puts the target's folder on a
// small disk or caps the file size. The child is single-threaded, which a
// new user namespace requires.
LimitedRun run_limited(const fs::path& folder, const fs::path& target_folder,
                       const std::function<bool()>& limit) {
    // After fork the child works on its own copy of the memory, so its results can come back
    // through this pipe alone, as one JSON text.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        Json report;
        bool limited = false;
        // An exception must not leave the child's branch, or the child would go on as a second
        // copy of the test program. A limit that throws counts as unavailable.
        try {
            limited = limit();
        } catch (const std::exception&) {
        }
        if (!limited) {
            // The parent looks at the presence of this key, not its value; a run that took place
            // does not set it.
            report["available"] = false;
        } else {
            const fs::path target = target_folder / "sauvegarde.zip";
            Outcome outcome = export_backup({folder.string(), target.string(), ""}, nullptr);
            report["answer"] = outcome.ok() ? outcome.value().dump() : outcome.error();
            // The folder and the target are read here and not in the parent, because a disk
            // mounted in the child's own namespace is invisible outside it.
            report["left"] = folder_entries(target_folder);
            report["previous"] = text_of(target);
        }
        const std::string text = report.dump();
        (void)!::write(pipe_fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    // Reads until end of file, which comes once the child has ended, since the parent has closed
    // its own writing end. Reading before waitpid matters: a child blocked on a full pipe would
    // never end.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that died before reporting leaves an empty text, which is not valid JSON, so the
    // parse fails instead of passing for a result.
    const Json report = Json::parse(text);
    LimitedRun run;
    if (report.contains("available")) {
        run.available = false;
        return run;
    }
    run.answer = report["answer"];
    run.left = report["left"].get<std::vector<std::string>>();
    run.previous = report["previous"];
    return run;
}

TEST(ExportBackup, OnAFullDiskOrPastAFileSizeLimitLeavesOnlyThePreviousFile) {
    const std::string previous = "the export of last week";
    struct Case {
        const char* name;
        // Limits the child's writes to the target's folder; false when the
        // system does not allow it.
        std::function<bool(const fs::path& target_folder)> limit;
        // The two limits are told in different words: the full disk has a sentence of its own, the
        // file size limit the usual opening of a failed export.
        std::string answer;
    };
    const Case cases[] = {
        // A 256 KiB disk of its own, mounted in a user and mount namespace
        // of the child: no privilege needed where the system allows them.
        {"a full disk",
         [&](const fs::path& disk) {
             // Both ids are read before unshare: in the new user namespace they have no mapping
             // yet and would read as the overflow id.
             const uid_t uid = ::getuid();
             const gid_t gid = ::getgid();
             // The two flags go together: the new user namespace gives the child the right to
             // mount, within the new mount namespace.
             if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
             // The kernel lets an unprivileged process write gid_map only once setgroups is
             // denied, so this has to come before it.
             write_text("/proc/self/setgroups", "deny");
             // The three numbers are the first id inside, the first id outside and how many to
             // map. For user 1000 the line is "0 1000 1": the child is root inside and still user
             // 1000 outside.
             write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
             write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
             if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) return false;
             // Written after the mount, which hides whatever the folder held before.
             write_text(disk / "sauvegarde.zip", previous);
             return true;
         },
         "Espace disque insuffisant : la sauvegarde n'a pas été écrite."},
        {"a file size limit",
         [&](const fs::path& folder) {
             write_text(folder / "sauvegarde.zip", previous);
             // The write fails with EFBIG instead of the process being stopped.
             std::signal(SIGXFSZ, SIG_IGN);
             // Soft and hard limit are both 256 × 1024 = 262144 bytes, for each file and not for
             // their sum. Set after the fork, the limit ends with the child.
             const rlimit limit{256 << 10, 256 << 10};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         "L'export de la sauvegarde a échoué : Espace disque insuffisant"},
    };
    std::string unavailable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const fs::path folder = work.path() / "donnees";
        make_data_folder(folder);
        // Random bytes: deflate cannot make them smaller than the limit.
        std::mt19937 random(7);
        // 1 << 20 is 1048576 bytes, four times either limit, so the export cannot fit. The fixed
        // seed gives the same bytes at each run.
        std::string bytes(1 << 20, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        write_text(folder / "pictures" / "grande.jpg", bytes);
        // Outside the data folder, so that mounting a disk over it hides none of the files to
        // save.
        const fs::path target_folder = work.path() / "cible";
        fs::create_directories(target_folder);

        LimitedRun run = run_limited(folder, target_folder, [&] { return c.limit(target_folder); });
        if (!run.available) {
            // Notes the case and goes on, so that one forbidden limit does not keep the other from
            // being tested.
            unavailable += std::string(c.name) + "; ";
            continue;
        }
        EXPECT_EQ(run.answer, c.answer);
        // The previous file alone: the part written before the failure must be gone.
        EXPECT_EQ(run.left, std::vector<std::string>{"sauvegarde.zip"});
        EXPECT_EQ(run.previous, previous);
    }
    // Skips after the loop, not inside it. A failure already recorded by a case that did run still
    // makes the test fail.
    if (!unavailable.empty()) GTEST_SKIP() << "this system cannot make: " << unavailable;
}

}  // namespace
}  // namespace tamarel
