#include "data_folder_move.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "backup_files.h"
#include "file_io.h"
#include "regular_file.h"

namespace tamarel {

namespace fs = std::filesystem;

const char* const kForeignFolderText =
    "Ce dossier contient d'autres fichiers. Choisissez un dossier vide ou un dossier de données "
    "Tamarel.";

namespace {

using backup::kBackups;
using backup::kDatabase;
using backup::kPictures;
using backup::kSettings;
using backup::kSounds;
constexpr const char* kConfig = "config.json";
constexpr const char* kLegacyStore = "data.json";
constexpr const char* kLogs = "logs";
constexpr const char* kJournal = "data.sqlite-journal";
constexpr const char* kOwnTemporary = ".tamarel-";
constexpr const char* kStagingPrefix = ".tamarel-move-";
// Where the staging folder keeps the target's replaced entries until the
// switch: put back if the move fails, removed with the staging folder after.
constexpr const char* kReplaced = "replaced";

constexpr const char* kNestedText =
    "Les données ne peuvent pas être déplacées dans ce dossier : il se trouve dans le dossier des "
    "données, ou le contient.";

std::string copy_differs_text(const fs::path& relative) {
    return "La copie de « " + relative.string() +
           " » ne correspond pas à l'original : les données n'ont pas été déplacées.";
}

enum class Kind { none, file, folder, other };

// Symbolic links are never followed: a link named "pictures" is not our
// folder, and a move must not reach through it.
Kind kind_of(const fs::path& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return Kind::none;
    if (S_ISREG(info.st_mode)) return Kind::file;
    if (S_ISDIR(info.st_mode)) return Kind::folder;
    return Kind::other;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The names in `folder`, "." and ".." left out.
Result<std::vector<std::string>> names_in(const fs::path& folder) {
    using Names = std::vector<std::string>;
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return Result<Names>::failure(system_error_text(errno));
    Names names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (errno != 0) return Result<Names>::failure(system_error_text(errno));
    return names;
}

// A damaged file kept aside at start, such as "settings.json.endommagé-2026-12-15".
bool is_kept_damaged(const std::string& name) {
    for (const char* file : {kSettings, kConfig}) {
        if (name.starts_with(std::string(file) + ".endommagé-")) return true;
    }
    return false;
}

// The first component of `inner`'s path below `outer`, or nothing when
// `inner` is not inside `outer`.
std::string first_below(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec) return {};
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec) return {};
    const fs::path relative = a.lexically_relative(b);
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative.begin()->string();
}

bool is_one_of_ours(const std::string& name) {
    return name == kPictures || name == kSounds || name == kBackups ||
           name.starts_with(kOwnTemporary);
}

// The staging folder is made inside the target, the target's pictures, sound
// notes and backups are replaced or merged, and the source's are copied: neither
// folder may lie inside one of those of the other.
bool nested(const fs::path& src, const fs::path& target) {
    return is_one_of_ours(first_below(target, src)) || is_one_of_ours(first_below(src, target));
}

// One entry of the source that the move takes, by its path in the data folder.
struct Entry {
    fs::path relative;
    bool folder;
};

// Adds the folder `relative` and everything of ours below it, parents
// before children. Temporaries are left to the start-up sweep; links,
// devices and the like are no picture or backup of ours and stay where they are.
Status collect_tree(const fs::path& src, const fs::path& relative, std::vector<Entry>& entries) {
    entries.push_back({relative, true});
    auto names = names_in(src / relative);
    if (!names.ok()) return Status::failure(names.error());
    for (const std::string& name : names.value()) {
        if (name.starts_with(kOwnTemporary)) continue;
        const fs::path child = relative / name;
        switch (kind_of(src / child)) {
            case Kind::folder:
                if (Status s = collect_tree(src, child, entries); !s.ok()) return s;
                break;
            case Kind::file:
                entries.push_back({child, false});
                break;
            default:
                write_diagnostic("move_data: " + (src / child).string() +
                                 " is neither a file nor a folder; left in place");
        }
    }
    return Status::success();
}

Result<std::vector<Entry>> entries_to_move(const fs::path& src) {
    using Entries = std::vector<Entry>;
    Entries entries;
    for (const char* file : {kSettings, kDatabase}) {
        struct stat info;
        if (::lstat((src / file).c_str(), &info) != 0)
            return Result<Entries>::failure(system_error_text(errno));
        if (!S_ISREG(info.st_mode))
            return Result<Entries>::failure(
                system_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
        entries.push_back({file, false});
    }
    // A folder chosen before any picture or sound note was imported, or
    // before the first daily copy, has no such folder to move.
    for (const char* folder : {kPictures, kSounds, kBackups}) {
        if (kind_of(src / folder) != Kind::folder) continue;
        if (Status s = collect_tree(src, folder, entries); !s.ok())
            return Result<Entries>::failure(s.error());
    }
    return entries;
}

// Whether a link failed because this disk, or these two folders, cannot
// share a file: a copy then does the same.
bool cannot_link(int error_number) {
    return error_number == EXDEV || error_number == EPERM || error_number == EMLINK ||
           error_number == ENOTSUP || error_number == EOPNOTSUPP || error_number == ENOSYS;
}

// The source's descriptor is closed again by this process, which drops any
// POSIX lock the process holds on the file: harmless here, since the page
// sends no statement during a move and SQLite holds no lock between them.
Status copy_to_staging(const fs::path& from, const fs::path& to) {
    FileHandle in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return Status::failure(system_error_text(errno));
    FileHandle out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) return Status::failure(system_error_text(errno));
    if (Status copied = copy_contents(in.get(), out.get()); !copied.ok()) return copied;
    if (::fsync(out.get()) != 0) return Status::failure(system_error_text(errno));
    // The check reads the copy back: from the disk, not from the pages the
    // writing left in memory.
    ::posix_fadvise(out.get(), 0, 0, POSIX_FADV_DONTNEED);
    if (::close(out.release()) != 0) return Status::failure(system_error_text(errno));
    return Status::success();
}

// A second name for the same file costs nothing and leaves the source
// whole; another disk, or one that knows no links (a USB key's), gets a copy.
Status stage_file(const fs::path& from, const fs::path& to, bool link_first) {
    if (link_first) {
        if (::link(from.c_str(), to.c_str()) == 0) return Status::success();
        if (!cannot_link(errno)) return Status::failure(system_error_text(errno));
    }
    return copy_to_staging(from, to);
}

Status read_fully(int fd, char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::failure(system_error_text(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return Status::success();
}

// The staged file holds exactly the source's bytes: the same file when it
// was linked, else the same size and the same content read back.
Status verify_file(const fs::path& src, const fs::path& staging, const fs::path& relative) {
    const fs::path original = src / relative;
    const fs::path staged = staging / relative;
    struct stat a;
    struct stat b;
    if (::lstat(original.c_str(), &a) != 0 || ::lstat(staged.c_str(), &b) != 0)
        return Status::failure(system_error_text(errno));
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return Status::success();
    if (a.st_size != b.st_size) return Status::failure(copy_differs_text(relative));

    FileHandle one(::open(original.c_str(), O_RDONLY | O_CLOEXEC));
    if (one.get() < 0) return Status::failure(system_error_text(errno));
    FileHandle two(::open(staged.c_str(), O_RDONLY | O_CLOEXEC));
    if (two.get() < 0) return Status::failure(system_error_text(errno));
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<char> left(kChunk);
    std::vector<char> right(kChunk);
    for (;;) {
        std::size_t got_left = 0;
        std::size_t got_right = 0;
        if (Status s = read_fully(one.get(), left.data(), kChunk, got_left); !s.ok()) return s;
        if (Status s = read_fully(two.get(), right.data(), kChunk, got_right); !s.ok()) return s;
        if (got_left != got_right || std::memcmp(left.data(), right.data(), got_left) != 0)
            return Status::failure(copy_differs_text(relative));
        if (got_left < kChunk) return Status::success();
    }
}

Status sync(const fs::path& folder) {
    if (backup::Failed failed = backup::sync_folder(folder.string()))
        return Status::failure(failed->text);
    return Status::success();
}

std::string moment_text() {
    const std::tm now = backup::local_now();
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return backup::date_text(now) + "-" + time;
}

// `name` in `folder`, or with a counter before its extension when taken:
// a file of ours already there is kept, never overwritten.
fs::path free_path(const fs::path& folder, const std::string& name) {
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = stem.size() == name.size() ? "" : name.substr(dot);
    fs::path path = folder / name;
    for (int n = 2; kind_of(path) != Kind::none; ++n)
        path = folder / (stem + "-" + std::to_string(n) + extension);
    return path;
}

// The changes made in the target, undone in reverse order when the move
// fails before the switch, so that the target is left as it was found.
class Placement {
  public:
    Placement() = default;
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;
    ~Placement() { undo(); }

    Status rename(const fs::path& from, const fs::path& to) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return Status::failure(system_error_text(errno));
        done_.push_back({from, to});
        return Status::success();
    }
    Status make_folder(const fs::path& folder) {
        if (::mkdir(folder.c_str(), 0700) != 0) return Status::failure(system_error_text(errno));
        done_.push_back({fs::path(), folder});
        return Status::success();
    }
    // The switch has been made: from now on the target is the data folder.
    void keep() { done_.clear(); }

  private:
    struct Change {
        fs::path from;  // empty for a folder made
        fs::path to;
    };
    void undo() {
        for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
            const bool undone = it->from.empty() ? ::rmdir(it->to.c_str()) == 0
                                                 : ::rename(it->to.c_str(), it->from.c_str()) == 0;
            if (!undone)
                write_diagnostic("move_data: could not undo " + it->to.string() + ": " +
                                 std::strerror(errno));
        }
        done_.clear();
    }

    std::vector<Change> done_;
};

// Puts the verified staged entries in the target. The target's own entries
// are moved into the staging folder, except its database, which is kept in
// its backups: "Écraser" replaces it, yet a copy is never destroyed. The
// target's backups stay, the source's join them.
Status place(const fs::path& staging, const fs::path& target, Placement& placed) {
    const fs::path replaced = staging / kReplaced;
    if (::mkdir(replaced.c_str(), 0700) != 0) return Status::failure(system_error_text(errno));
    const fs::path backups = target / kBackups;
    bool has_backups = kind_of(backups) == Kind::folder;

    if (kind_of(target / kDatabase) == Kind::file) {
        if (!has_backups) {
            if (Status s = placed.make_folder(backups); !s.ok()) return s;
            has_backups = true;
        }
        const fs::path kept =
            free_path(backups, "data-avant-deplacement-" + moment_text() + ".sqlite");
        // A journal left by a crash belongs to the database it was written
        // for: beside the moved one, SQLite would play it into it.
        if (kind_of(target / kJournal) == Kind::file) {
            if (Status s = placed.rename(target / kJournal, kept.string() + "-journal"); !s.ok())
                return s;
        }
        if (Status s = placed.rename(target / kDatabase, kept); !s.ok()) return s;
    }
    if (kind_of(target / kSettings) == Kind::file) {
        if (Status s = placed.rename(target / kSettings, replaced / kSettings); !s.ok()) return s;
    }
    for (const char* media : {kPictures, kSounds}) {
        if (kind_of(target / media) != Kind::folder) continue;
        if (Status s = placed.rename(target / media, replaced / media); !s.ok()) return s;
    }
    for (const char* entry : {kSettings, kDatabase, kPictures, kSounds}) {
        if (kind_of(staging / entry) == Kind::none) continue;
        if (Status s = placed.rename(staging / entry, target / entry); !s.ok()) return s;
    }

    const fs::path staged_backups = staging / kBackups;
    if (kind_of(staged_backups) != Kind::folder) return Status::success();
    if (!has_backups) return placed.rename(staged_backups, backups);
    auto names = names_in(staged_backups);
    if (!names.ok()) return Status::failure(names.error());
    for (const std::string& name : names.value()) {
        // The moved data's copy keeps its name (the daily rotation knows its
        // copies by name); the target's own copy of that name is kept beside it.
        if (kind_of(backups / name) != Kind::none) {
            if (Status s = placed.rename(backups / name, free_path(backups, name)); !s.ok())
                return s;
        }
        if (Status s = placed.rename(staged_backups / name, backups / name); !s.ok()) return s;
    }
    return sync(backups);
}

Result<std::string> read_small_file(const std::string& path) {
    auto opened = open_regular_file(path, 1 << 20);
    if (!opened.ok()) return Result<std::string>::failure(opened.error());
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(opened.value().get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result<std::string>::failure(system_error_text(errno));
        }
        if (n == 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The commit point: the configuration names the target from now on. Written
// whole beside itself and renamed, so that a crash leaves the old file or
// the new one. Any other key the file holds is kept.
Status switch_config(const std::string& config_file, const std::string& target) {
    Json config = Json::object();
    if (auto text = read_small_file(config_file); text.ok()) {
        Json read = Json::parse(text.value(), nullptr, false);
        if (read.is_object()) config = std::move(read);
    }
    config["dataPath"] = target;
    std::string text;
    try {
        text = config.dump();
    } catch (const Json::exception&) {
        return Status::failure(system_error_text(EILSEQ));
    }
    auto staged = StagedFile::create(config_file);
    if (!staged.ok()) return Status::failure(staged.error());
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(staged.value().fd(), text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::failure(system_error_text(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (Status s = staged.value().set_permissions(0600); !s.ok()) return s;
    if (Status s = staged.value().commit(); !s.ok()) return s;
    return sync(backup::parent_folder(config_file));
}

// After the switch the source's copies are no data folder's any more. Only
// what the move took is removed; a folder that still holds anything else
// stays.
void remove_source(const fs::path& src, const std::vector<Entry>& entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const fs::path path = src / it->relative;
        const int removed = it->folder ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
        if (removed != 0 && errno != ENOENT)
            write_diagnostic("move_data: " + path.string() +
                             " left in place: " + std::strerror(errno));
    }
}

// A staging folder that a killed move left in this target holds a copy of
// data that is still whole where it came from.
void remove_stale_staging(const fs::path& target) {
    auto names = names_in(target);
    if (!names.ok()) return;
    for (const std::string& name : names.value()) {
        if (!name.starts_with(kStagingPrefix) || kind_of(target / name) != Kind::folder) continue;
        std::error_code ignored;
        fs::remove_all(target / name, ignored);
    }
}

Status after(const MoveSeam& seam, MoveStep step, const std::string& staging) {
    return seam.after_step ? seam.after_step(step, staging) : Status::success();
}

// TAMAREL_MOVE_STOP_AFTER=<step> ends the process abruptly right after that
// step, as a power cut would: the end-to-end suite's way to prove that every
// next start finds a whole data folder. Off unless set.
MoveSeam seam_from_environment() {
    MoveSeam seam;
    const char* stop = std::getenv("TAMAREL_MOVE_STOP_AFTER");
    if (!stop || !*stop) return seam;
    seam.after_step = [stop = std::string(stop)](MoveStep step, const std::string&) {
        if (stop == move_step_name(step)) ::_exit(9);
        return Status::success();
    };
    return seam;
}

}  // namespace

const char* move_step_name(MoveStep step) {
    switch (step) {
        case MoveStep::staged:
            return "staged";
        case MoveStep::verified:
            return "verified";
        case MoveStep::placed:
            return "placed";
        case MoveStep::switched:
            return "switched";
    }
    return "";
}

Result<FolderKind> inspect_folder(const std::string& folder) {
    const fs::path root(folder);
    auto names = names_in(root);
    if (!names.ok()) return Result<FolderKind>::failure(names.error());
    // Pictures, sound notes and backups are ours only beside our database: a pictures
    // folder alone may well be the teacher's own photographs.
    const bool has_database = kind_of(root / kDatabase) == Kind::file;
    // The configuration folder, which is also the first data folder, holds
    // the program's log folder.
    const bool has_config = kind_of(root / kConfig) == Kind::file;
    bool has_legacy_store = false;
    for (const std::string& name : names.value()) {
        if (name.starts_with(kOwnTemporary)) continue;
        const Kind kind = kind_of(root / name);
        if (kind == Kind::file) {
            if (name == kDatabase || name == kSettings || name == kConfig || is_kept_damaged(name))
                continue;
            if (name == kLegacyStore) {
                has_legacy_store = true;
                continue;
            }
            if (name == kJournal && has_database) continue;
        }
        if (kind == Kind::folder && has_database &&
            (name == kPictures || name == kSounds || name == kBackups))
            continue;
        if (kind == Kind::folder && has_config && name == kLogs) continue;
        write_diagnostic("move_data: " + (root / name).string() + " is not ours");
        return Result<FolderKind>::failure(kForeignFolderText);
    }
    return has_database || has_legacy_store ? FolderKind::data : FolderKind::empty;
}

Outcome inspect_data_folder(const InspectFolderArgs& args) {
    auto kind = inspect_folder(args.folder);
    if (!kind.ok()) return Outcome::failure(kind.error());
    return Outcome::success(kind.value() == FolderKind::data ? "data" : "empty");
}

Outcome move_data(const MoveDataArgs& args) {
    return move_data_with(args, seam_from_environment());
}

Outcome move_data_with(const MoveDataArgs& args, const MoveSeam& seam) {
    const fs::path src(args.src_folder);
    const fs::path target(args.target_folder);

    // Moving a folder onto itself would replace its data by itself.
    std::error_code ec;
    if (fs::equivalent(src, target, ec)) return Outcome::success(true);

    // A page is not trusted to have asked: a folder with anything of the
    // teacher's in it is refused before anything is written.
    if (auto kind = inspect_folder(args.target_folder); !kind.ok())
        return Outcome::failure(kind.error());
    if (nested(src, target)) return Outcome::failure(kNestedText);
    auto entries = entries_to_move(src);
    if (!entries.ok()) return Outcome::failure(entries.error());

    remove_stale_staging(target);
    auto staging = backup::WorkFolder::create((target / kStagingPrefix).string());
    if (!staging.ok()) return Outcome::failure(staging.error());
    const fs::path staged(staging.value().path());

    struct stat src_info;
    struct stat target_info;
    if (::stat(src.c_str(), &src_info) != 0 || ::stat(target.c_str(), &target_info) != 0)
        return Outcome::failure(system_error_text(errno));
    const bool link_first = !seam.copy_only && src_info.st_dev == target_info.st_dev;

    for (const Entry& entry : entries.value()) {
        const fs::path to = staged / entry.relative;
        Status s = entry.folder ? (::mkdir(to.c_str(), 0700) == 0
                                       ? Status::success()
                                       : Status::failure(system_error_text(errno)))
                                : stage_file(src / entry.relative, to, link_first);
        if (!s.ok()) return Outcome::failure(s.error());
    }
    if (Status s = after(seam, MoveStep::staged, staged); !s.ok())
        return Outcome::failure(s.error());

    for (const Entry& entry : entries.value()) {
        Status s =
            entry.folder ? sync(staged / entry.relative) : verify_file(src, staged, entry.relative);
        if (!s.ok()) return Outcome::failure(s.error());
    }
    if (Status s = sync(staged); !s.ok()) return Outcome::failure(s.error());
    if (Status s = after(seam, MoveStep::verified, staged); !s.ok())
        return Outcome::failure(s.error());

    {
        // Declared after the staging folder, so undone before it is removed:
        // the target's replaced entries wait in it.
        Placement placed;
        if (Status s = place(staged, target, placed); !s.ok()) return Outcome::failure(s.error());
        if (Status s = sync(target); !s.ok()) return Outcome::failure(s.error());
        if (Status s = after(seam, MoveStep::placed, staged); !s.ok())
            return Outcome::failure(s.error());
        if (Status s = switch_config(args.config_file, args.target_folder); !s.ok())
            return Outcome::failure(s.error());
        placed.keep();
    }
    // The move is made: nothing after the switch can undo it, so a seam's
    // answer here only matters for its chance to end the process.
    (void)after(seam, MoveStep::switched, staged);
    remove_source(src, entries.value());
    return Outcome::success(true);
}

InspectFolderArgs InspectFolderArgs::read(ArgReader& r) { return {r.absolute_path("folder")}; }

MoveDataArgs MoveDataArgs::read(ArgReader& r) {
    MoveDataArgs args{r.absolute_path("srcFolder"), r.absolute_path("targetFolder"),
                      r.absolute_path("configFile")};
    // The page names the file; the command writes no other.
    if (!r.failed() && fs::path(args.config_file).filename() != kConfig)
        r.fail("configFile", "not a config.json");
    return args;
}

}  // namespace tamarel
