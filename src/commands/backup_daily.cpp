#include "backup_daily.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "backup_database.h"
#include "backup_files.h"
#include "regular_file.h"

namespace tamarel {

namespace fs = std::filesystem;
using namespace backup;

namespace {

Outcome fail(const std::string& text) {
    return Outcome::failure("La sauvegarde automatique a échoué : " + text);
}

std::string daily_name(const std::string& date) { return "data-" + date + ".sqlite"; }

// True for the names the rotation owns, exactly "data-YYYY-MM-DD.sqlite" with
// a month and day that exist on a calendar; the kept files of a restoration
// and whatever the teacher put there are never touched.
bool is_daily_name(const std::string& name) {
    constexpr std::size_t kLength = sizeof "data-YYYY-MM-DD.sqlite" - 1;
    if (name.size() != kLength || name.compare(0, 5, "data-") != 0 ||
        name.compare(15, 7, ".sqlite") != 0 || name[9] != '-' || name[12] != '-')
        return false;
    for (std::size_t i : {5, 6, 7, 8, 10, 11, 13, 14})
        if (name[i] < '0' || name[i] > '9') return false;
    const int month = (name[10] - '0') * 10 + (name[11] - '0');
    const int day = (name[13] - '0') * 10 + (name[14] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Deletes the automatic backups beyond the ten newest by the date in their
// names, never `written`. A file that cannot be deleted stays until the
// next day's rotation: the backup itself was made.
void rotate(const fs::path& folder, const std::string& written) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (!is_daily_name(name) || name == written) continue;
        if (entry.symlink_status(ec).type() != fs::file_type::regular) continue;
        names.push_back(std::move(name));
    }
    // The date's fixed width makes the names sort as their dates.
    std::sort(names.begin(), names.end(), std::greater<>());
    // The one just written counts among the kept ones.
    for (std::size_t i = kDailyBackupsKept - 1; i < names.size(); ++i)
        ::unlink((folder / names[i]).c_str());
}

}  // namespace

Outcome backup_daily(const BackupDailyArgs& args) {
    const fs::path folder(args.data_folder);
    const std::string source = (folder / kDatabase).string();
    struct stat info;
    if (::stat(source.c_str(), &info) != 0) {
        if (errno == ENOENT) return Outcome::success(nullptr);
        return fail(system_error_text(errno));
    }

    const std::string name = daily_name(date_text(local_now()));
    const fs::path backups = folder / kBackups;
    const std::string target = (backups / name).string();
    if (::lstat(target.c_str(), &info) == 0) return Outcome::success(nullptr);
    if (errno != ENOENT) return fail(system_error_text(errno));

    if (::mkdir(backups.c_str(), 0777) != 0 && errno != EEXIST)
        return fail(system_error_text(errno));
    // A staged name, not the rotation's pattern: a copy cut short by a crash
    // is never taken for a backup, and the start-up sweep removes it.
    auto temporary = TemporaryFile::beside(target);
    if (!temporary.ok()) return fail(temporary.error());
    temporary.value().close_descriptor();
    if (Failed failed = copy_database(source, temporary.value().path())) return fail(failed->text);
    if (Failed failed = temporary.value().commit_to(target)) return fail(failed->text);

    rotate(backups, name);
    return Outcome::success(name);
}

BackupDailyArgs BackupDailyArgs::read(ArgReader& r) { return {r.absolute_path("dataFolder")}; }

}  // namespace tamarel
