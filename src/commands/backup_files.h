#pragma once

#include <locale.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "result.h"

namespace tamarel::backup {

// The data folder's entries, which are also the backup archive's root entries.
inline constexpr const char* kDatabase = "data.sqlite";
inline constexpr const char* kSettings = "settings.json";
inline constexpr const char* kPictures = "pictures";
inline constexpr const char* kSounds = "sons";
// The folders of the teacher's files, saved and restored alike.
inline constexpr const char* kMediaFolders[] = {kPictures, kSounds};
inline constexpr const char* kMarker = "tamarel-backup.json";
// The data folder's folder of automatic backups and kept files.
inline constexpr const char* kBackups = "backups";
// The archive layout written by this program (the marker's "format").
inline constexpr int kArchiveFormat = 1;

// Why a step of a backup failed: the system's text, and whether the disk was
// full, the one failure the teacher can remedy and is told about in plain words.
struct Fault {
    std::string text;
    bool disk_full = false;

    static Fault from_errno(int error_number);
};
// A step's result: nothing when it went well.
using Failed = std::optional<Fault>;

bool is_disk_full(int error_number);

// A file created beside `destination` under the program's staged name,
// ".tamarel-" + six random characters + ".part", which the start-up sweep
// recognises after a crash; removed when dropped unless it was moved into
// place by commit_to().
class TemporaryFile {
  public:
    static Result<TemporaryFile> beside(const std::string& destination);
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();

    const std::string& path() const { return path_; }
    // The descriptor of the creation, -1 once closed.
    int fd() const { return fd_; }
    // Closes the creation's descriptor, for a file that another library
    // opens by name. SQLite must be the only one to hold a database file
    // open: closing any other descriptor of it drops SQLite's locks.
    void close_descriptor();

    // Syncs the file to disk, then renames it onto `destination` and syncs
    // the folder, so that a crash leaves the old file or the whole new one.
    Failed commit_to(const std::string& destination);

  private:
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::string path_;
    int fd_ = -1;
};

// A folder created under a unique name (`prefix` + six random characters),
// removed with everything in it when dropped. The prefix follows the
// program's convention for temporaries: ".tamarel-<purpose>-" inside the
// data folder, "tamarel-<purpose>-" in the system's temporary folder.
class WorkFolder {
  public:
    static Result<WorkFolder> create(const std::string& prefix);
    WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    WorkFolder& operator=(WorkFolder&&) = delete;
    ~WorkFolder();

    const std::string& path() const { return path_; }

  private:
    explicit WorkFolder(std::string path) : path_(std::move(path)) {}

    std::string path_;
};

// Gives the calling thread a UTF-8 character set while it lives. libarchive
// converts entry names to the locale's character set, and a program started
// without LANG runs in "C", where a picture named "été.png" has no name. The
// data folder's names and the archive's are UTF-8 alike.
class ScopedUtf8Locale {
  public:
    ScopedUtf8Locale();
    ~ScopedUtf8Locale();
    ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
    ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

  private:
    locale_t utf8_;
    locale_t previous_ = nullptr;
};

// The program's own temporaries, in any folder: never saved, never restored.
bool is_temporary_name(const std::string& name);

// The bytes free for this user on the file system that holds `path`.
Result<std::uint64_t> free_space(const std::string& path);

// Makes the names, sizes and removals inside `folder` durable.
Failed sync_folder(const std::string& folder);

// The folder that holds `path` ("." for a bare name).
std::string parent_folder(const std::string& path);

// The system's folder for temporary files: TMPDIR, else /tmp.
std::string temporary_folder();

std::tm local_now();
// "2026-12-15".
std::string date_text(const std::tm& time);

}  // namespace tamarel::backup
