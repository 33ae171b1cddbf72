#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

struct ExportBackupArgs {
    std::string data_folder;
    std::string target;
    // The window that asked, which receives the progress events.
    std::string window;

    static ExportBackupArgs read(ArgReader& reader);
};

// Told how many of the archive's entries are written; called at the start,
// at the end, and in between not more often than fifty times a second.
using BackupProgress = std::function<void(std::size_t done, std::size_t total)>;

// Writes the whole data folder as one zip at `target`: a marker
// ("tamarel-backup.json"), a consistent copy of "data.sqlite",
// "settings.json" when there is one, and every regular file under "pictures"
// and "sons".
// Written beside the target under a temporary name and renamed onto it, so
// that on any failure the target is left as it was. Answers true.
Outcome export_backup(const ExportBackupArgs& args, const BackupProgress& progress);

}  // namespace tamarel
