#include "backup_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "backup_database.h"
#include "backup_files.h"
#include "regular_file.h"
#include "system_error.h"
#include "utf8.h"
#include "zip_writer.h"

namespace tamarel {

namespace fs = std::filesystem;
using namespace backup;

namespace {

Outcome fail(const Fault& fault) {
    if (fault.disk_full)
        return Outcome::failure("Espace disque insuffisant : la sauvegarde n'a pas été écrite.");
    return Outcome::failure("L'export de la sauvegarde a échoué : " + fault.text);
}

using Entry = ZipSource;

// Every regular file under one of the media folders (pictures, sound
// notes), by its path inside the data folder. Links are left out: a link could lead out of the data
// folder, and its target is not the teacher's picture to save. The program's own temporaries (an
// import or a recording under way) are not files of the teacher's yet. A name that is not UTF-8
// cannot be written as a zip entry's name (libarchive crashes on it) and the program never makes
// one: it is left out and logged, so that the rest of the year is still saved.
Result<std::vector<Entry>> media_entries(const fs::path& folder, const char* media) {
    using Entries = std::vector<Entry>;
    Entries entries;
    const fs::path pictures = folder / media;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(pictures, ec))) return entries;
    fs::recursive_directory_iterator it(pictures, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const fs::file_type type = it->symlink_status(ec).type();
        const bool skipped = is_temporary_name(name) || !is_valid_utf8(name);
        if (skipped && type == fs::file_type::directory) it.disable_recursion_pending();
        if (!is_valid_utf8(name))
            write_diagnostic("export_backup: left out " + to_valid_utf8(it->path().string()) +
                             ", whose name is not UTF-8");
        if (skipped || type != fs::file_type::regular) continue;
        entries.push_back(
            {std::string(media) + "/" + it->path().lexically_relative(pictures).generic_string(),
             it->path().string()});
    }
    if (ec) return Result<Entries>::failure(system_error_text(ec.value()));
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// Progress for the page: the first and last counts always, and in between
// not more than fifty reports a second, which a progress bar cannot show anyway.
class Pacer {
  public:
    Pacer(const BackupProgress& report, std::size_t total) : report_(report), total_(total) {}

    void tell(std::size_t done) {
        const auto now = std::chrono::steady_clock::now();
        const bool edge = done == 0 || done == total_;
        if (!report_ || (!edge && now - last_ < std::chrono::milliseconds(20))) return;
        last_ = now;
        report_(done, total_);
    }

  private:
    const BackupProgress& report_;
    std::size_t total_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

Outcome export_backup(const ExportBackupArgs& args, const BackupProgress& progress) {
    const fs::path folder(args.data_folder);
    const std::string database = (folder / kDatabase).string();
    struct stat info;
    if (::stat(database.c_str(), &info) != 0) return fail(Fault::from_errno(errno));

    const std::string settings = (folder / kSettings).string();
    // Renamed over the database or the settings, the export would destroy
    // what it saves; the chooser's overwrite question is easily answered yes.
    std::error_code ec;
    if (fs::equivalent(args.target, database, ec) || fs::equivalent(args.target, settings, ec))
        return Outcome::failure(
            "Choisissez un autre emplacement : la sauvegarde remplacerait les données "
            "qu'elle sauvegarde.");

    std::vector<Entry> files;
    const bool has_settings = ::lstat(settings.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (has_settings) files.push_back({kSettings, settings});
    for (const char* media : kMediaFolders) {
        auto entries = media_entries(folder, media);
        if (!entries.ok()) return fail(Fault{entries.error()});
        files.insert(files.end(), entries.value().begin(), entries.value().end());
    }

    // The marker and the database come first, then the files.
    const std::size_t total = 2 + files.size();
    Pacer pacer(progress, total);
    pacer.tell(0);

    // Both beside the target, on the disk that must hold the export anyway.
    // No start-up sweep looks in the chosen folder: every failure drops them.
    auto zip = TemporaryFile::beside(args.target);
    if (!zip.ok()) return fail(Fault{zip.error()});
    auto copy = TemporaryFile::beside(args.target);
    if (!copy.ok()) return fail(Fault{copy.error()});
    copy.value().close_descriptor();
    if (Failed failed = copy_database(database, copy.value().path())) return fail(*failed);

    ScopedUtf8Locale utf8;
    ZipWriter writer(zip.value().fd());
    if (Failed failed = writer.open()) return fail(*failed);
    if (Failed failed = writer.add_text(kMarker, archive_marker_text(kArchiveFormat)))
        return fail(*failed);
    pacer.tell(1);
    if (Failed failed = writer.add_file({kDatabase, copy.value().path()})) return fail(*failed);
    std::size_t done = 2;
    pacer.tell(done);
    for (const Entry& file : files) {
        if (Failed failed = writer.add_file(file)) return fail(*failed);
        pacer.tell(++done);
    }
    if (Failed failed = writer.close()) return fail(*failed);
    if (Failed failed = zip.value().commit_to(args.target)) return fail(*failed);
    return Outcome::success(true);
}

ExportBackupArgs ExportBackupArgs::read(ArgReader& r) {
    return {r.absolute_path("dataFolder"), r.absolute_path("target"), r.window()};
}

}  // namespace tamarel
