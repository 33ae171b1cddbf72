#pragma once

#include <functional>
#include <string>

#include "arg_reader.h"
#include "outcome.h"
#include "result.h"

namespace tamarel {

namespace backup {

// What a zip of this program may hold besides the database and the media
// folders, and how the teacher is told of its faults: a backup and a pupil's
// file go through the same checks, each in its own words.
struct ArchiveLayout {
    // The root entry that says the zip is ours: a JSON object whose "format" is `format`.
    const char* marker;
    int format;
    // Whether a "settings.json" may be at the root.
    bool settings;
    const char* not_ours;
    // Each followed by the cause, or the entry's name, and a final point.
    const char* unreadable_file;
    const char* damaged;
    const char* too_large;
    const char* forbidden_path;
    const char* unreadable_name;
};

extern const ArchiveLayout kBackupLayout;

// Extracts the zip at `path` into the folder `staging` after checking every
// entry's name, type and size (declared and inflated) against the layout and
// the free space, the whole archive readable, and the marker. The media
// files are written out only with `keep_media`, else read to their end.
// The database it holds is left for the caller to check. `failed` words the
// failures of this machine (a full disk) rather than of the file.
Status stage_archive(const ArchiveLayout& layout, const std::string& path,
                     const std::string& staging, const char* failed, bool keep_media);

}  // namespace backup

struct CheckBackupArgs {
    std::string path;

    static CheckBackupArgs read(ArgReader& reader);
};

struct RestoreBackupArgs {
    std::string path;
    std::string data_folder;

    static RestoreBackupArgs read(ArgReader& reader);
};

// Checks a backup, a zip written by export_backup or an automatic backup's
// ".sqlite" file, without touching any data folder: the zip's entries and
// their paths, the sizes their headers declare and the bytes they inflate
// to (each within the bound of its kind, the whole within a bound and the
// free space), the whole archive readable, the marker, the settings, and
// the database's integrity, schema objects and schema version. Answers
// true, or fails with a French text naming the problem.
Outcome check_backup(const CheckBackupArgs& args);

// Puts a checked backup in place of the data folder's data. The current
// database (and settings, when the backup holds some) are kept in "backups"
// under names that say they were there before a restoration, and the
// restored file is then renamed over the current one, so that a crash at any
// moment leaves a whole "data.sqlite"; pictures the folder lacks are added,
// the ones it has are kept. Every check of check_backup runs first: a backup
// that fails one changes nothing. The page closes its connection to the
// database before, and restarts after.
Outcome restore_backup(const RestoreBackupArgs& args);

struct KeepDatabaseArgs {
    std::string data_folder;

    static KeepDatabaseArgs read(ArgReader& reader);
};

// Keeps a consistent copy of the data folder's database in "backups" before
// the page changes the file's schema, under a name that says so and that no
// rotation removes ("data-avant-mise-a-jour-2026-12-15-093000.sqlite"), so
// that the file as the older version left it can be restored. Staged under a
// temporary name and renamed into place whole. Answers the name written.
Outcome keep_database_before_upgrade(const KeepDatabaseArgs& args);

// Told the name of each step of a restoration once it is on disk ("database
// kept", "database replaced"...), so that a test can look at the data
// folder at every moment a crash could stop the work.
using RestoreObserver = std::function<void(const char* step)>;
Outcome restore_backup(const RestoreBackupArgs& args, const RestoreObserver& observe);

}  // namespace tamarel
