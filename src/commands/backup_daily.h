#pragma once

#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

struct BackupDailyArgs {
    std::string data_folder;

    static BackupDailyArgs read(ArgReader& reader);
};

// The automatic backup, at most one a day: a consistent copy of the data
// folder's database as "backups/data-YYYY-MM-DD.sqlite" (today's local date),
// then only the ten newest of these are kept. Answers the name of the file
// written, or null when there is no database yet or today's copy exists.
Outcome backup_daily(const BackupDailyArgs& args);

// How many automatic backups are kept.
inline constexpr std::size_t kDailyBackupsKept = 10;

}  // namespace tamarel
