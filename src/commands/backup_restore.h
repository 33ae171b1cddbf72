#pragma once

#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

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
// their paths, the whole archive readable, the marker, the settings, and
// the database's integrity, tables and schema version. Answers true, or
// fails with a French text naming the problem.
Outcome check_backup(const CheckBackupArgs& args);

// Puts a checked backup in place of the data folder's data. The current
// database (and settings, when the backup holds some) are kept in "backups"
// under names that say they were there before a restoration; pictures the
// folder lacks are added, the ones it has are kept. Every check of
// check_backup runs first: a backup that fails one changes nothing. The
// page closes its connection to the database before, and restarts after.
Outcome restore_backup(const RestoreBackupArgs& args);

}  // namespace tamarel
