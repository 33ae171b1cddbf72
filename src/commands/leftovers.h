#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

// When this process started, as the file system counts time. Leftovers are
// what an earlier process wrote and did not get to remove.
timespec process_start_time();

// Whether a name in a folder of ours is a temporary the program wrote:
// `.tamarel-…` anywhere (staged files and working folders), and the names
// that earlier versions used (`.restauration-…` in the data folder,
// `data-….sqlite.tmp-…` in backups/ and `.….tmp-…` beside the settings).
bool is_own_temporary(const std::string& name);

// The same for the system's temporary folder, which others share: only the
// backup check's `tamarel-verification-…`, the photo thumbnails'
// `tamarel-thumbs-…` and the fixed `tamarel_tmp.…` name of earlier versions.
bool is_own_system_temporary(const std::string& name);

struct TidyArgs {
    std::string data_folder;
    std::optional<std::string> config_folder;

    static TidyArgs read(ArgReader& reader);
};

struct TidyReport {
    std::vector<std::string> removed;  // absolute paths
};

// Removes the program's own temporaries older than `before` from the data
// folder, its pictures/, sons/ and backups/, the configuration folder and the
// system's temporary folder (these only when they belong to this user), and
// makes the program's files private to the user (0600 files, 0700 folders).
// Failures are skipped: tidying never stops a start.
TidyReport tidy_folders(const TidyArgs& args, const timespec& before);

// Answers {"removed": [paths]}.
Outcome tidy_data_folder(const TidyArgs& args);

}  // namespace tamarel
