#include "backup_restore.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

const ArchiveLayout backup::kBackupLayout{
    kMarker,
    kArchiveFormat,
    true,
    "Ce fichier n'est pas une sauvegarde de Tamarel.",
    "La sauvegarde ne peut pas être lue : ",
    "La sauvegarde est incomplète ou endommagée.",
    "La sauvegarde est trop volumineuse ou endommagée.",
    "La sauvegarde contient un chemin interdit : ",
    "La sauvegarde contient un nom de fichier illisible : ",
};

namespace {

constexpr const char* kDamagedSettings = "Les réglages de la sauvegarde sont endommagés.";
constexpr const char* kCheckFailed = "La vérification de la sauvegarde a échoué : ";
constexpr const char* kRestoreFailed = "La restauration de la sauvegarde a échoué : ";
const std::string kUpgradeCopyFailed =
    "La copie de la base de données avant sa mise à jour a échoué : ";
constexpr std::size_t kChunk = 1 << 16;
// The marker and the settings are a few hundred bytes; anything far larger is not ours.
constexpr std::uint64_t kMaxSmallFile = 1 << 20;
// A picture is stored as the import shrank it, a sound note as Opus: a few
// megabytes at most.
constexpr std::uint64_t kMaxPictureBytes = 50ull << 20;
// Far more than any year of a classroom, pictures included.
constexpr std::uint64_t kMaxBackupBytes = 20ull << 30;
// How much more than the archive's own size its entries may claim: a
// database deflates a few times, pictures not at all; the allowance covers a
// nearly empty database file, which deflates to almost nothing.
constexpr std::uint64_t kMaxInflation = 20;
constexpr std::uint64_t kInflationAllowance = 1ull << 30;

std::string forbidden(const ArchiveLayout& layout, const std::string& name) {
    return layout.forbidden_path + to_valid_utf8(name) + ".";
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

bool is_media_folder(std::string_view name) {
    for (const char* media : kMediaFolders)
        if (name == media) return true;
    return false;
}

// The entry's path inside the staging folder, when a backup may hold it: a
// relative path of plain components, one of the root files, or anything
// under the pictures or the sound notes folder. Nothing else can be written
// outside the staging folder or over the data folder's other files.
std::optional<std::string> allowed_path(const ArchiveLayout& layout, std::string_view name,
                                        bool directory) {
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
        if (!is_media_folder(parts.front())) return std::nullopt;
    } else if (directory ? !is_media_folder(name)
                         : name != layout.marker && name != kDatabase &&
                               !(layout.settings && name == kSettings)) {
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

ArchivePtr open_zip(int fd) {
    ArchivePtr reader(archive_read_new(), archive_read_free);
    if (!reader) return reader;
    // The seekable reader starts from the central directory at the end, so
    // a zip cut anywhere is refused before a single entry is written.
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_fd(reader.get(), fd, kChunk) != ARCHIVE_OK) reader.reset();
    return reader;
}

// One entry of a backup, once its header passed every check.
struct EntryHeader {
    std::string path;
    bool directory = false;
    // Under a media folder: pictures or sound notes.
    bool media = false;
    std::uint64_t size = 0;
};

// Reads and checks the header of the current entry: a name a backup may
// hold, a type, and a declared size within the bound of its kind.
Result<EntryHeader> read_header(const ArchiveLayout& layout, archive_entry* entry) {
    using Header = Result<EntryHeader>;
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
    if (!raw) return Header::failure(layout.damaged);
    // A name not flagged UTF-8 by a zip tool of another system: its bytes
    // would become a file name that no export can write back.
    if (!utf8 || !is_valid_utf8(raw))
        return Header::failure(layout.unreadable_name + to_valid_utf8(raw) + ".");
    const std::string name(raw);
    const auto type = archive_entry_filetype(entry);
    EntryHeader header;
    header.directory = type == AE_IFDIR;
    if ((type != AE_IFREG && !header.directory) || archive_entry_hardlink(entry) ||
        archive_entry_symlink(entry))
        return Header::failure(forbidden(layout, name));
    const auto path = allowed_path(layout, name, header.directory);
    if (!path) return Header::failure(forbidden(layout, name));
    header.path = *path;
    header.media = is_media_folder(header.path.substr(0, header.path.find('/')));
    if (header.directory) return header;

    // Every entry's size is in the central directory the seekable reader
    // starts from; an entry without one was not written by the export.
    if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0)
        return Header::failure(layout.too_large);
    header.size = static_cast<std::uint64_t>(archive_entry_size(entry));
    const bool small = header.path == layout.marker || header.path == kSettings;
    const std::uint64_t bound = small          ? kMaxSmallFile
                                : header.media ? kMaxPictureBytes
                                               : kMaxBackupBytes;
    if (header.size > bound) return Header::failure(layout.too_large);
    return header;
}

// Whether the staging folder keeps the entry's bytes. The program's own
// temporaries, which an older export packed, are read (to prove the
// archive whole) but never restored.
bool is_written(const EntryHeader& header, Pictures pictures) {
    if (!header.media) return true;
    if (pictures == Pictures::read) return false;
    return !is_temporary_name(fs::path(header.path).filename().string());
}

// The first pass, over the central directory alone: every name and every
// declared size is checked before a single byte is inflated, so that a
// small archive claiming gigabytes is refused at once.
Status check_headers(const ArchiveLayout& layout, int fd, const fs::path& staging,
                     const char* failed, Pictures pictures) {
    ArchivePtr reader = open_zip(fd);
    if (!reader) return Status::failure(layout.damaged);
    struct stat info;
    if (::fstat(fd, &info) != 0) return Status::failure(failed + system_error_text(errno));
    std::uint64_t total = 0;
    std::uint64_t written = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        int rc = archive_read_next_header(reader.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) return Status::failure(layout.damaged);
        // A name the locale cannot show warns: read_header says so in words.
        auto header = read_header(layout, entry);
        if (!header.ok()) return Status::failure(header.error());
        // Any other warning is about headers that disagree, whose sizes
        // say nothing trustworthy.
        if (rc == ARCHIVE_WARN) return Status::failure(layout.too_large);
        total += header.value().size;
        if (is_written(header.value(), pictures)) written += header.value().size;
        // Each entry is at most kMaxBackupBytes: the sums cannot wrap.
        if (total > kMaxBackupBytes) return Status::failure(layout.too_large);
    }
    // Photos and pictures do not deflate, and a year's database a few times
    // at most: an archive that claims far more than it could hold is a bomb.
    const auto archive_bytes = static_cast<std::uint64_t>(info.st_size);
    if (total > kInflationAllowance + archive_bytes * kMaxInflation)
        return Status::failure(layout.too_large);
    auto room = free_space(staging.string());
    if (!room.ok()) return Status::failure(failed + room.error());
    if (written > room.value()) return Status::failure(failed + french_system_error(ENOSPC));
    return Status::success();
}

// Extracts a zip into `staging`, refusing any entry a backup cannot hold and
// any archive that does not read to its end. `failed` words the failures
// of this machine (a full disk) rather than of the backup.
StageResult extract_archive(const ArchiveLayout& layout, int fd, const fs::path& staging,
                            const char* failed, Pictures pictures) {
    ScopedUtf8Locale utf8;
    if (Status headers = check_headers(layout, fd, staging, failed, pictures); !headers.ok())
        return StageResult::failure(headers.error());
    ArchivePtr reader = open_zip(fd);
    if (!reader) return StageResult::failure(layout.damaged);
    archive* a = reader.get();

    Staged staged;
    bool has_marker = false;
    bool has_database = false;
    EntryNames names;
    std::vector<char> buffer(kChunk);
    for (;;) {
        archive_entry* entry = nullptr;
        int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF) break;
        // The first pass refused every warning; the archive changed since.
        if (rc != ARCHIVE_OK) return StageResult::failure(layout.damaged);
        auto read = read_header(layout, entry);
        if (!read.ok()) return StageResult::failure(read.error());
        const EntryHeader& header = read.value();
        const bool write = is_written(header, pictures);
        // The same name twice: the archive was not written by the export.
        if (!names.add(header.path, header.directory)) return StageResult::failure(layout.damaged);
        const fs::path target = staging / header.path;
        std::error_code ec;
        if (write) fs::create_directories(header.directory ? target : target.parent_path(), ec);
        if (ec) return StageResult::failure(layout.damaged);
        if (header.directory) continue;
        has_marker |= header.path == layout.marker;
        has_database |= header.path == kDatabase;
        staged.has_settings |= header.path == kSettings;

        FileHandle out;
        if (write) {
            out = FileHandle(
                ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (out.get() < 0) return StageResult::failure(failed + system_error_text(errno));
        }
        // The sizes were checked from the headers; an entry that inflates
        // to more than its header said stops at that bound.
        std::uint64_t left = header.size;
        for (;;) {
            la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
            if (n < 0) return StageResult::failure(layout.damaged);
            if (n == 0) break;
            if (static_cast<std::uint64_t>(n) > left) return StageResult::failure(layout.too_large);
            left -= static_cast<std::uint64_t>(n);
            if (!write) continue;
            Status written = write_all(out.get(), buffer.data(), static_cast<std::size_t>(n));
            if (!written.ok()) return StageResult::failure(failed + written.error());
        }
    }
    if (!has_marker || !has_database) return StageResult::failure(layout.not_ours);

    const auto marker = read_json((staging / layout.marker).string());
    if (!marker || !marker->is_object() || !marker->contains("format") ||
        !(*marker)["format"].is_number_integer() || (*marker)["format"] != layout.format)
        return StageResult::failure(layout.not_ours);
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
        return StageResult::failure(kBackupLayout.unreadable_file + source.error() + ".");
    Staged staged;
    switch (kind_of(source.value().get())) {
        case Kind::other:
            return StageResult::failure(kBackupLayout.not_ours);
        case Kind::archive: {
            auto extracted =
                extract_archive(kBackupLayout, source.value().get(), staging, failed, pictures);
            if (!extracted.ok()) return extracted;
            staged = extracted.value();
            break;
        }
        case Kind::database: {
            struct stat info;
            if (::fstat(source.value().get(), &info) != 0)
                return StageResult::failure(failed + system_error_text(errno));
            const auto size = static_cast<std::uint64_t>(info.st_size);
            if (size > kMaxBackupBytes) return StageResult::failure(kBackupLayout.too_large);
            auto room = free_space(staging.string());
            if (!room.ok()) return StageResult::failure(failed + room.error());
            if (size > room.value())
                return StageResult::failure(failed + french_system_error(ENOSPC));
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

bool is_there(const fs::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

Failed sync_file(const fs::path& path) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::fsync(file.get()) != 0) return Fault::from_errno(errno);
    return std::nullopt;
}

// The steps of a restoration, each with the step that takes it back, so that
// a failure halfway puts back what was already done.
class Steps {
  public:
    explicit Steps(const RestoreObserver& observe) : observe_(observe) {}

    // Renames `from` to `to`; taken back by the opposite rename.
    Failed move(const fs::path& from, const fs::path& to, const char* step) {
        if (std::rename(from.c_str(), to.c_str()) != 0) return Fault::from_errno(errno);
        done([from, to] { return std::rename(to.c_str(), from.c_str()) == 0; }, step);
        return std::nullopt;
    }

    // A second name for `file` at `kept`, a hard link where the file system
    // has them and a whole copy elsewhere: `file` itself never moves, so a
    // crash at any moment leaves it whole under its own name.
    Failed keep(const fs::path& file, const fs::path& kept, const char* step) {
        if (::link(file.c_str(), kept.c_str()) != 0) {
            if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP)
                return Fault::from_errno(errno);
            if (Failed failed = copy_file(file, kept)) return failed;
        }
        if (Failed failed = sync_folder(kept.parent_path().string())) {
            ::unlink(kept.c_str());
            return failed;
        }
        done([kept] { return ::unlink(kept.c_str()) == 0 || errno == ENOENT; }, step);
        return std::nullopt;
    }

    // Renames the staged `from` over `file`, whose former content is at
    // `kept`; taken back by renaming the kept one over it again.
    Failed replace(const fs::path& from, const fs::path& file, const fs::path& kept,
                   const char* step) {
        // On disk before the rename, so that a power cut cannot leave an
        // empty file under the name.
        if (Failed failed = sync_file(from)) return failed;
        if (std::rename(from.c_str(), file.c_str()) != 0) return Fault::from_errno(errno);
        done(
            [file, kept] {
                if (kept.empty()) return ::unlink(file.c_str()) == 0;
                return std::rename(kept.c_str(), file.c_str()) == 0;
            },
            step);
        return std::nullopt;
    }

    // Best effort, newest first; it stops at the first step that cannot be
    // taken back, so that nothing older is undone over it.
    void undo() {
        while (!undo_.empty()) {
            if (!undo_.back()()) break;
            undo_.pop_back();
        }
        undo_.clear();
    }

  private:
    static Failed copy_file(const fs::path& from, const fs::path& to) {
        auto source = open_regular_file(from.string(), UINT64_MAX);
        if (!source.ok()) return Fault{source.error()};
        auto copy = TemporaryFile::beside(to.string());
        if (!copy.ok()) return Fault{copy.error()};
        Status copied = copy_contents(source.value().get(), copy.value().fd());
        if (!copied.ok()) return Fault{copied.error()};
        return copy.value().commit_to(to.string());
    }

    void done(std::function<bool()> undo, const char* step) {
        undo_.push_back(std::move(undo));
        if (observe_) observe_(step);
    }

    const RestoreObserver& observe_;
    std::vector<std::function<bool()>> undo_;
};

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

// The restored files the data folder lacks, by their path inside their media folder.
Result<std::vector<fs::path>> missing_files(const fs::path& staged, const fs::path& folder) {
    using Paths = std::vector<fs::path>;
    Paths missing;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(staged, ec))) return missing;
    fs::recursive_directory_iterator it(staged, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->symlink_status(ec).type() != fs::file_type::regular) continue;
        fs::path relative = it->path().lexically_relative(staged);
        if (!is_there(folder / relative)) missing.push_back(std::move(relative));
    }
    if (ec) return Result<Paths>::failure(system_error_text(ec.value()));
    return missing;
}

// Puts one file of the backup in place of the data folder's: the current
// one gets a second name in backups/ first, then the restored one is
// renamed over it, so that the name always holds a whole file.
Failed put_in_place(Steps& steps, const fs::path& staged, const fs::path& file,
                    const fs::path& kept, const char* kept_step, const char* replaced_step) {
    const bool present = is_there(file);
    if (present) {
        if (Failed failed = steps.keep(file, kept, kept_step)) return failed;
    }
    return steps.replace(staged, file, present ? kept : fs::path(), replaced_step);
}

Failed move_into_place(const fs::path& folder, const fs::path& staging, const Staged& staged,
                       Steps& steps) {
    const fs::path backups = folder / kBackups;
    if (::mkdir(backups.c_str(), 0777) != 0 && errno != EEXIST) return Fault::from_errno(errno);
    const std::string moment = moment_text();

    const fs::path database = folder / kDatabase;
    const fs::path kept_database =
        kept_path(backups, "data-avant-restauration-" + moment, ".sqlite");
    // A journal left by a crash belongs to the database it was written
    // for: beside the restored one, SQLite would play it into it. It goes
    // with the kept copy before the restored file takes the name.
    const fs::path journal = folder / (std::string(kDatabase) + "-journal");
    if (is_there(journal) && is_there(database)) {
        if (Failed failed =
                steps.move(journal, kept_database.string() + "-journal", "journal kept"))
            return failed;
    }
    if (Failed failed = put_in_place(steps, staging / kDatabase, database, kept_database,
                                     "database kept", "database replaced"))
        return failed;
    if (staged.has_settings) {
        const fs::path kept = kept_path(backups, "settings-avant-restauration-" + moment, ".json");
        if (Failed failed = put_in_place(steps, staging / kSettings, folder / kSettings, kept,
                                         "settings kept", "settings replaced"))
            return failed;
    }

    // Pictures are named by a random UUID when imported and never rewritten
    // under the same name, so a file of the same path in the data folder is
    // the same picture: it is kept, and nothing in the pictures folder is
    // ever deleted or replaced.
    // Sound notes are named and kept the same way.
    for (const char* media : kMediaFolders) {
        const fs::path files = folder / media;
        auto missing = missing_files(staging / media, files);
        if (!missing.ok()) return Fault{missing.error()};
        const char* step = std::string_view(media) == kPictures ? "picture added" : "sound added";
        for (const fs::path& relative : missing.value()) {
            std::error_code ec;
            fs::create_directories((files / relative).parent_path(), ec);
            if (ec) return Fault::from_errno(ec.value());
            if (Failed failed = steps.move(staging / media / relative, files / relative, step))
                return failed;
        }
    }
    return std::nullopt;
}

}  // namespace

Status backup::stage_archive(const ArchiveLayout& layout, const std::string& path,
                             const std::string& staging, const char* failed, bool keep_media) {
    auto source = open_regular_file(path, UINT64_MAX);
    if (!source.ok()) return Status::failure(layout.unreadable_file + source.error() + ".");
    if (kind_of(source.value().get()) != Kind::archive) return Status::failure(layout.not_ours);
    auto extracted = extract_archive(layout, source.value().get(), staging, failed,
                                     keep_media ? Pictures::kept : Pictures::read);
    if (!extracted.ok()) return Status::failure(extracted.error());
    return Status::success();
}

Outcome check_backup(const CheckBackupArgs& args) {
    auto staging = WorkFolder::create(temporary_folder() + "/tamarel-verification-");
    if (!staging.ok()) return Outcome::failure(kCheckFailed + staging.error());
    auto staged = stage_backup(args.path, staging.value().path(), kCheckFailed, Pictures::read);
    if (!staged.ok()) return Outcome::failure(staged.error());
    return Outcome::success(true);
}

Outcome restore_backup(const RestoreBackupArgs& args) { return restore_backup(args, nullptr); }

Outcome restore_backup(const RestoreBackupArgs& args, const RestoreObserver& observe) {
    const fs::path folder(args.data_folder);
    // Inside the data folder, so that every move into place is a rename on
    // one file system. Nothing needs it once the call is over: a crash
    // leaves it to the start-up sweep.
    auto staging = WorkFolder::create((folder / ".tamarel-restore-").string());
    if (!staging.ok()) return Outcome::failure(kRestoreFailed + staging.error());
    auto staged = stage_backup(args.path, staging.value().path(), kRestoreFailed, Pictures::kept);
    if (!staged.ok()) return Outcome::failure(staged.error());

    Steps steps(observe);
    if (Failed failed = move_into_place(folder, staging.value().path(), staged.value(), steps)) {
        steps.undo();
        return Outcome::failure(kRestoreFailed + failed->text);
    }
    sync_folder(folder.string());
    sync_folder((folder / kBackups).string());
    return Outcome::success(true);
}

Outcome keep_database_before_upgrade(const KeepDatabaseArgs& args) {
    const fs::path folder(args.data_folder);
    const fs::path backups = folder / kBackups;
    if (::mkdir(backups.c_str(), 0777) != 0 && errno != EEXIST)
        return Outcome::failure(kUpgradeCopyFailed + system_error_text(errno));
    const fs::path kept = kept_path(backups, "data-avant-mise-a-jour-" + moment_text(), ".sqlite");
    auto temporary = TemporaryFile::beside(kept.string());
    if (!temporary.ok()) return Outcome::failure(kUpgradeCopyFailed + temporary.error());
    temporary.value().close_descriptor();
    if (Failed failed = copy_database((folder / kDatabase).string(), temporary.value().path()))
        return Outcome::failure(kUpgradeCopyFailed + failed->text);
    if (Failed failed = temporary.value().commit_to(kept.string()))
        return Outcome::failure(kUpgradeCopyFailed + failed->text);
    return Outcome::success(kept.filename().string());
}

CheckBackupArgs CheckBackupArgs::read(ArgReader& r) { return {r.absolute_path("path")}; }

KeepDatabaseArgs KeepDatabaseArgs::read(ArgReader& r) { return {r.absolute_path("dataFolder")}; }

RestoreBackupArgs RestoreBackupArgs::read(ArgReader& r) {
    return {r.absolute_path("path"), r.absolute_path("dataFolder")};
}

}  // namespace tamarel
