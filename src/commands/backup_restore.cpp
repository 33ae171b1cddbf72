#include "backup_restore.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "backup_database.h"
#include "backup_files.h"
#include "file_io.h"
#include "regular_file.h"
#include "utf8.h"

namespace tamarel {

namespace fs = std::filesystem;
using namespace backup;

namespace {

constexpr const char* kNotOurs = "Ce fichier n'est pas une sauvegarde de Tamarel.";
constexpr const char* kDamagedArchive = "La sauvegarde est incomplète ou endommagée.";
constexpr const char* kDamagedSettings = "Les réglages de la sauvegarde sont endommagés.";
constexpr const char* kCheckFailed = "La vérification de la sauvegarde a échoué : ";
constexpr const char* kRestoreFailed = "La restauration de la sauvegarde a échoué : ";
constexpr std::size_t kChunk = 1 << 16;
// The marker and the settings are a few hundred bytes; anything far larger is not ours.
constexpr std::uint64_t kMaxSmallFile = 1 << 20;

std::string forbidden(const std::string& name) {
    return "La sauvegarde contient un chemin interdit : " + to_valid_utf8(name) + ".";
}

// What a checked backup left in its staging folder.
struct Staged {
    bool has_settings = false;
};
using StageResult = Result<Staged>;

enum class Kind { database, archive, other };

Kind kind_of(int fd) {
    char head[16] = {};
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0) return Kind::database;
    // A zip starts with a local file header, or an empty one with its end record.
    if (n >= 4 && (std::memcmp(head, "PK\3\4", 4) == 0 || std::memcmp(head, "PK\5\6", 4) == 0))
        return Kind::archive;
    return Kind::other;
}

// The entry's path inside the staging folder, when a backup may hold it: a
// relative path of plain components, one of the root files, or anything
// under the pictures folder. Nothing else can be written outside the staging
// folder or over the data folder's other files.
std::optional<std::string> allowed_path(std::string_view name, bool directory) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
        return std::nullopt;
    if (directory && name.back() == '/') name.remove_suffix(1);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(
            name.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (std::string_view part : parts)
        if (part.empty() || part == "." || part == "..") return std::nullopt;
    if (parts.size() > 1) {
        if (parts.front() != kPictures) return std::nullopt;
    } else if (directory ? name != kPictures
                         : name != kMarker && name != kDatabase && name != kSettings) {
        return std::nullopt;
    }
    return std::string(name);
}

Status write_all(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::failure(system_error_text(errno));
        done += static_cast<std::size_t>(n);
    }
    return Status::success();
}

Result<std::string> read_small_file(const std::string& path) {
    auto file = open_regular_file(path, kMaxSmallFile);
    if (!file.ok()) return Result<std::string>::failure(file.error());
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(file.value().get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Result<std::string>::failure(system_error_text(errno));
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<Json> read_json(const std::string& path) {
    auto text = read_small_file(path);
    if (!text.ok()) return std::nullopt;
    Json value = Json::parse(text.value(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

// The names an archive's entries take, to refuse two entries on one name, or
// a file where another entry needs a folder. Checked by name, not by what
// the extraction met on disk, so that a check and a restoration (which
// writes the pictures out) give the same verdict.
class EntryNames {
  public:
    bool add(const std::string& path, bool directory) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const std::string parent = path.substr(0, slash);
            if (files_.count(parent)) return false;
            folders_.insert(parent);
        }
        if (files_.count(path)) return false;
        if (directory) {
            folders_.insert(path);
            return true;
        }
        return !folders_.count(path) && files_.insert(path).second;
    }

  private:
    std::set<std::string> files_;
    std::set<std::string> folders_;
};

// What the extraction does with the pictures: a check reads them to their
// end, which proves them whole, without the room a copy of a year of photos
// would take in the temporary folder; a restoration keeps them to move them in.
enum class Pictures { read, kept };

// Extracts a zip into `staging`, refusing any entry a backup cannot hold and
// any archive that does not read to its end. `failed` words the failures
// of this machine (a full disk) rather than of the backup.
StageResult extract_archive(int fd, const fs::path& staging, const char* failed,
                            Pictures pictures) {
    ScopedUtf8Locale utf8;
    ArchivePtr reader(archive_read_new(), archive_read_free);
    archive* a = reader.get();
    if (!a) return StageResult::failure(failed + system_error_text(ENOMEM));
    // The seekable reader starts from the central directory at the end, so
    // a zip cut anywhere is refused before a single entry is written.
    archive_read_support_format_zip_seekable(a);
    if (archive_read_open_fd(a, fd, kChunk) != ARCHIVE_OK)
        return StageResult::failure(kDamagedArchive);

    Staged staged;
    bool has_marker = false;
    bool has_database = false;
    EntryNames names;
    std::vector<char> buffer(kChunk);
    for (;;) {
        archive_entry* entry = nullptr;
        int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF) break;
        // A warning is about a name that the locale cannot show; the UTF-8 name is used.
        if (rc < ARCHIVE_WARN) return StageResult::failure(kDamagedArchive);
        const char* raw = archive_entry_pathname_utf8(entry);
        if (!raw) raw = archive_entry_pathname(entry);
        if (!raw) return StageResult::failure(kDamagedArchive);
        const std::string name(raw);
        const auto type = archive_entry_filetype(entry);
        const bool directory = type == AE_IFDIR;
        if ((type != AE_IFREG && !directory) || archive_entry_hardlink(entry) ||
            archive_entry_symlink(entry))
            return StageResult::failure(forbidden(name));
        const auto path = allowed_path(name, directory);
        if (!path) return StageResult::failure(forbidden(name));

        const bool picture =
            *path == kPictures || path->rfind(std::string(kPictures) + "/", 0) == 0;
        const bool write = pictures == Pictures::kept || !picture;
        // The same name twice: the archive was not written by the export.
        if (!names.add(*path, directory)) return StageResult::failure(kDamagedArchive);
        const fs::path target = staging / *path;
        std::error_code ec;
        if (write) fs::create_directories(directory ? target : target.parent_path(), ec);
        if (ec) return StageResult::failure(kDamagedArchive);
        if (directory) continue;
        has_marker |= *path == kMarker;
        has_database |= *path == kDatabase;
        staged.has_settings |= *path == kSettings;

        FileHandle out;
        if (write) {
            out = FileHandle(
                ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (out.get() < 0) return StageResult::failure(failed + system_error_text(errno));
        }
        for (;;) {
            la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
            if (n < 0) return StageResult::failure(kDamagedArchive);
            if (n == 0) break;
            if (!write) continue;
            Status written = write_all(out.get(), buffer.data(), static_cast<std::size_t>(n));
            if (!written.ok()) return StageResult::failure(failed + written.error());
        }
    }
    if (!has_marker || !has_database) return StageResult::failure(kNotOurs);

    const auto marker = read_json((staging / kMarker).string());
    if (!marker || !marker->is_object() || !marker->contains("format") ||
        !(*marker)["format"].is_number_integer() || (*marker)["format"] != kArchiveFormat)
        return StageResult::failure(kNotOurs);
    if (staged.has_settings) {
        const auto settings = read_json((staging / kSettings).string());
        if (!settings || !settings->is_object()) return StageResult::failure(kDamagedSettings);
    }
    return staged;
}

// Copies or extracts the backup at `path` into `staging` and checks all of
// it there, so that what is checked is exactly what a restoration moves in.
// A check and a restoration read the same bytes and give the same verdict.
StageResult stage_backup(const std::string& path, const fs::path& staging, const char* failed,
                         Pictures pictures) {
    auto source = open_regular_file(path, UINT64_MAX);
    if (!source.ok())
        return StageResult::failure("La sauvegarde ne peut pas être lue : " + source.error() + ".");
    Staged staged;
    switch (kind_of(source.value().get())) {
        case Kind::other:
            return StageResult::failure(kNotOurs);
        case Kind::archive: {
            auto extracted = extract_archive(source.value().get(), staging, failed, pictures);
            if (!extracted.ok()) return extracted;
            staged = extracted.value();
            break;
        }
        case Kind::database: {
            // An automatic backup is a file at rest, never open: a plain copy is sound.
            const std::string copy = (staging / kDatabase).string();
            FileHandle out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (out.get() < 0) return StageResult::failure(failed + system_error_text(errno));
            Status copied = copy_contents(source.value().get(), out.get());
            if (!copied.ok()) return StageResult::failure(failed + copied.error());
            break;
        }
    }
    Status database = check_database((staging / kDatabase).string());
    if (!database.ok()) return StageResult::failure(database.error());
    return staged;
}

// The renames of a restoration, so that a failure halfway can put back
// what was already moved.
class Moves {
  public:
    Failed move(const fs::path& from, const fs::path& to) {
        if (std::rename(from.c_str(), to.c_str()) != 0) return Fault::from_errno(errno);
        done_.emplace_back(from, to);
        return std::nullopt;
    }
    // Best effort: a rename back that fails leaves that file where it went.
    void undo() {
        for (auto it = done_.rbegin(); it != done_.rend(); ++it)
            std::rename(it->second.c_str(), it->first.c_str());
        done_.clear();
    }

  private:
    std::vector<std::pair<fs::path, fs::path>> done_;
};

bool is_there(const fs::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// "2026-12-15-093000", and a free name for a kept file: two restorations in
// the same second must not overwrite the first one's kept file.
fs::path kept_path(const fs::path& backups, const std::string& stem, const std::string& extension) {
    fs::path path = backups / (stem + extension);
    for (int n = 2; is_there(path); ++n)
        path = backups / (stem + "-" + std::to_string(n) + extension);
    return path;
}

std::string moment_text() {
    const std::tm now = local_now();
    char time[40];
    std::snprintf(time, sizeof time, "%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return date_text(now) + "-" + time;
}

// The restored pictures the data folder lacks, by their path inside the pictures folder.
Result<std::vector<fs::path>> missing_pictures(const fs::path& staged, const fs::path& pictures) {
    using Paths = std::vector<fs::path>;
    Paths missing;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(staged, ec))) return missing;
    fs::recursive_directory_iterator it(staged, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->symlink_status(ec).type() != fs::file_type::regular) continue;
        fs::path relative = it->path().lexically_relative(staged);
        if (!is_there(pictures / relative)) missing.push_back(std::move(relative));
    }
    if (ec) return Result<Paths>::failure(ec.message());
    return missing;
}

Failed move_into_place(const fs::path& folder, const fs::path& staging, const Staged& staged,
                       Moves& moves) {
    const fs::path backups = folder / kBackups;
    if (::mkdir(backups.c_str(), 0777) != 0 && errno != EEXIST) return Fault::from_errno(errno);
    const std::string moment = moment_text();

    const fs::path database = folder / kDatabase;
    if (is_there(database)) {
        const fs::path kept = kept_path(backups, "data-avant-restauration-" + moment, ".sqlite");
        // A journal left by a crash belongs to the database it was written
        // for: beside the restored one, SQLite would play it into it.
        const fs::path journal = folder / (std::string(kDatabase) + "-journal");
        if (is_there(journal)) {
            if (Failed failed = moves.move(journal, kept.string() + "-journal")) return failed;
        }
        if (Failed failed = moves.move(database, kept)) return failed;
    }
    const fs::path settings = folder / kSettings;
    if (staged.has_settings && is_there(settings)) {
        const fs::path kept = kept_path(backups, "settings-avant-restauration-" + moment, ".json");
        if (Failed failed = moves.move(settings, kept)) return failed;
    }
    if (Failed failed = moves.move(staging / kDatabase, database)) return failed;
    if (staged.has_settings) {
        if (Failed failed = moves.move(staging / kSettings, settings)) return failed;
    }

    // Pictures are named by a random UUID when imported and never rewritten
    // under the same name, so a file of the same path in the data folder is
    // the same picture: it is kept, and nothing in the pictures folder is
    // ever deleted or replaced.
    const fs::path pictures = folder / kPictures;
    auto missing = missing_pictures(staging / kPictures, pictures);
    if (!missing.ok()) return Fault{missing.error()};
    for (const fs::path& relative : missing.value()) {
        std::error_code ec;
        fs::create_directories((pictures / relative).parent_path(), ec);
        if (ec) return Fault{ec.message(), is_disk_full(ec.value())};
        if (Failed failed = moves.move(staging / kPictures / relative, pictures / relative))
            return failed;
    }
    return std::nullopt;
}

}  // namespace

Outcome check_backup(const CheckBackupArgs& args) {
    auto staging = WorkFolder::create(temporary_folder() + "/tamarel-verification-");
    if (!staging.ok()) return Outcome::failure(kCheckFailed + staging.error());
    auto staged = stage_backup(args.path, staging.value().path(), kCheckFailed, Pictures::read);
    if (!staged.ok()) return Outcome::failure(staged.error());
    return Outcome::success(true);
}

Outcome restore_backup(const RestoreBackupArgs& args) {
    const fs::path folder(args.data_folder);
    // Inside the data folder, so that every move into place is a rename on
    // one file system.
    auto staging = WorkFolder::create((folder / ".restauration-").string());
    if (!staging.ok()) return Outcome::failure(kRestoreFailed + staging.error());
    auto staged = stage_backup(args.path, staging.value().path(), kRestoreFailed, Pictures::kept);
    if (!staged.ok()) return Outcome::failure(staged.error());

    Moves moves;
    if (Failed failed = move_into_place(folder, staging.value().path(), staged.value(), moves)) {
        moves.undo();
        return Outcome::failure(kRestoreFailed + failed->text);
    }
    sync_folder(folder.string());
    sync_folder((folder / kBackups).string());
    return Outcome::success(true);
}

CheckBackupArgs CheckBackupArgs::read(ArgReader& r) { return {r.absolute_path("path")}; }

RestoreBackupArgs RestoreBackupArgs::read(ArgReader& r) {
    return {r.absolute_path("path"), r.absolute_path("dataFolder")};
}

}  // namespace tamarel
