#include "leftovers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "system_error.h"

namespace tamarel {

namespace fs = std::filesystem;

namespace {

timespec now_realtime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// Taken when the program is loaded, before any command can write a file.
const timespec kProcessStart = now_realtime();

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool older(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string system_temporary_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

// Entries of `folder` that `wanted` names, modified before `before`, and in
// the shared temporary folder only when this user owns them. Links are
// removed as links, never followed.
void sweep(const fs::path& folder, bool (*wanted)(const std::string&), bool own_only,
           const timespec& before, TidyReport& report) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        if (!wanted(path.filename().string())) continue;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (own_only && info.st_uid != ::getuid()) continue;
        if (!older(info.st_mtim, before)) continue;
        std::error_code removed;
        fs::remove_all(path, removed);
        if (removed)
            write_diagnostic("leftover not removed: " + path.string() + ": " + removed.message());
        else
            report.removed.push_back(path.string());
    }
}

// Only what is already ours and not a link: a link would hand the change to
// whatever it points at.
void make_private(const fs::path& path, mode_t mode) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::getuid()) return;
    if (S_ISLNK(info.st_mode) || (info.st_mode & 07777) == mode) return;
    if (S_ISREG(info.st_mode) != (mode == 0600)) return;
    if (::chmod(path.c_str(), mode) != 0)
        write_diagnostic("permissions not changed: " + path.string());
}

}  // namespace

timespec process_start_time() { return kProcessStart; }

bool is_own_temporary(const std::string& name) {
    const bool old_staged_file = starts_with(name, ".") && name.find(".tmp-") != std::string::npos;
    const bool old_daily_copy =
        starts_with(name, "data-") && name.find(".sqlite.tmp-") != std::string::npos;
    return starts_with(name, ".tamarel-") || starts_with(name, ".restauration-") ||
           old_staged_file || old_daily_copy;
}

bool is_own_system_temporary(const std::string& name) {
    // Only the names the program itself makes there: other tools of the
    // same user (test runners among them) may use the prefix too.
    return starts_with(name, "tamarel-verification-") || starts_with(name, "tamarel-thumbs-") ||
           starts_with(name, "tamarel-print-") || starts_with(name, "tamarel_tmp.");
}

TidyReport tidy_folders(const TidyArgs& args, const timespec& before) {
    TidyReport report;
    const fs::path data(args.data_folder);
    // A recording or a conversion cut short leaves its temporary in "sons".
    for (const fs::path& folder : {data, data / "pictures", data / "sons", data / "backups"})
        sweep(folder, is_own_temporary, false, before, report);
    if (args.config_folder) sweep(*args.config_folder, is_own_temporary, false, before, report);
    sweep(system_temporary_folder(), is_own_system_temporary, true, before, report);

    for (const char* file : {"data.sqlite", "settings.json"}) make_private(data / file, 0600);
    for (const char* folder : {"pictures", "sons", "backups"}) make_private(data / folder, 0700);
    if (args.config_folder) {
        make_private(fs::path(*args.config_folder) / "config.json", 0600);
        make_private(*args.config_folder, 0700);
    }
    return report;
}

Outcome tidy_data_folder(const TidyArgs& args) {
    const TidyReport report = tidy_folders(args, kProcessStart);
    return Outcome::success(Json{{"removed", report.removed}});
}

TidyArgs TidyArgs::read(ArgReader& r) {
    TidyArgs args{r.absolute_path("dataFolder"), std::nullopt};
    if (auto config = r.optional_text("configFolder")) args.config_folder = *config;
    return args;
}

}  // namespace tamarel
