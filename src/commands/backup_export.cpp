#include "backup_export.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "backup_database.h"
#include "backup_files.h"
#include "build_info.h"
#include "regular_file.h"
#include "system_error.h"
#include "utf8.h"

namespace tamarel {

namespace fs = std::filesystem;
using namespace backup;

namespace {

constexpr std::size_t kChunk = 1 << 16;

Outcome fail(const Fault& fault) {
    if (fault.disk_full)
        return Outcome::failure("Espace disque insuffisant : la sauvegarde n'a pas été écrite.");
    return Outcome::failure("L'export de la sauvegarde a échoué : " + fault.text);
}

// One entry of the archive: its name there and the file it is read from.
struct Entry {
    std::string name;
    std::string source;
};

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

std::string marker_text() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char created[32];
    std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return Json{{"format", kArchiveFormat}, {"appVersion", kAppVersion}, {"created", created}}
        .dump();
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

// Writes a zip through the descriptor of a temporary file. Writing through
// our own callback keeps the system's error, which tells a full disk apart.
class ZipWriter {
  public:
    explicit ZipWriter(int fd) : fd_(fd), archive_(archive_write_new(), archive_write_free) {}
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    Failed open() {
        archive* a = archive_.get();
        if (!a) return Fault::from_errno(ENOMEM);
        if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
            // Names in UTF-8, flagged so, whatever the locale of the process.
            archive_write_set_options(a, "zip:compression=deflate,zip:hdrcharset=UTF-8") !=
                ARCHIVE_OK ||
            // No padding after the end of the archive: a zip has no blocks.
            archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
            archive_write_open2(a, this, nullptr, &ZipWriter::write, nullptr, nullptr) !=
                ARCHIVE_OK)
            return fault();
        return std::nullopt;
    }

    Failed add_text(const std::string& name, const std::string& text) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        fill(entry.get(), name, static_cast<la_int64_t>(text.size()), std::time(nullptr));
        if (archive_write_header(archive_.get(), entry.get()) != ARCHIVE_OK) return fault();
        if (!text.empty() && archive_write_data(archive_.get(), text.data(), text.size()) !=
                                 static_cast<la_ssize_t>(text.size()))
            return fault();
        if (archive_write_finish_entry(archive_.get()) != ARCHIVE_OK) return fault();
        return std::nullopt;
    }

    Failed add_file(const Entry& file) {
        auto source = open_regular_file(file.source, UINT64_MAX);
        if (!source.ok()) return Fault{source.error() + " (" + file.name + ")"};
        struct stat info;
        if (::fstat(source.value().get(), &info) != 0) return Fault::from_errno(errno);
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        fill(entry.get(), file.name, info.st_size, info.st_mtime);
        if (archive_write_header(archive_.get(), entry.get()) != ARCHIVE_OK) return fault();
        std::vector<char> buffer(kChunk);
        for (off_t left = info.st_size; left > 0;) {
            ssize_t n = ::read(source.value().get(), buffer.data(),
                               static_cast<std::size_t>(std::min<off_t>(left, kChunk)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fault::from_errno(errno);
            // The file shrank while it was read: the entry's size would lie.
            if (n == 0) return Fault{system_error_text(EIO) + " (" + file.name + ")"};
            if (archive_write_data(archive_.get(), buffer.data(), static_cast<std::size_t>(n)) != n)
                return fault();
            left -= n;
        }
        if (archive_write_finish_entry(archive_.get()) != ARCHIVE_OK) return fault();
        return std::nullopt;
    }

    // Writes the central directory; the archive is whole only after this.
    Failed close() {
        if (archive_write_close(archive_.get()) != ARCHIVE_OK) return fault();
        return std::nullopt;
    }

  private:
    static la_ssize_t write(archive* a, void* self, const void* buffer, std::size_t length) {
        auto* writer = static_cast<ZipWriter*>(self);
        for (std::size_t done = 0; done < length;) {
            ssize_t n =
                ::write(writer->fd_, static_cast<const char*>(buffer) + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                writer->error_ = errno;
                archive_set_error(a, errno, "%s", system_error_text(errno).c_str());
                return -1;
            }
            done += static_cast<std::size_t>(n);
        }
        return static_cast<la_ssize_t>(length);
    }

    static void fill(archive_entry* entry, const std::string& name, la_int64_t size,
                     std::time_t modified) {
        archive_entry_set_pathname_utf8(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, size);
        archive_entry_set_mtime(entry, modified, 0);
    }

    Fault fault() const {
        if (error_) return Fault::from_errno(error_);
        const char* text = archive_error_string(archive_.get());
        return Fault{text ? text : system_error_text(EIO)};
    }

    int fd_;
    int error_ = 0;
    std::unique_ptr<archive, int (*)(archive*)> archive_;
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
    if (Failed failed = writer.add_text(kMarker, marker_text())) return fail(*failed);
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
