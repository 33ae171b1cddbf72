/*
 * Gives backup export and restore their file-system groundwork: files that take their final name
 * only by a rename, throwaway folders, a per-thread locale, and helpers for paths, free space and
 * dates. A caller obtains a file from beside(), fills it through its descriptor or by name, then
 * calls commit_to(). An empty path_ means there is nothing left to remove, so moved-from and
 * committed objects destroy harmlessly.
 */
#include "backup_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "regular_file.h"

namespace tamarel::backup {

Fault Fault::from_errno(int error_number) {
    return Fault{system_error_text(error_number), is_disk_full(error_number)};
}

// EDQUOT counts too: an exhausted quota stops the write just as a full disk does.
bool is_disk_full(int error_number) { return error_number == ENOSPC || error_number == EDQUOT; }

Result<TemporaryFile> TemporaryFile::beside(const std::string& destination) {
    constexpr const char* kSuffix = ".part";
    std::string name = parent_folder(destination) + "/.tamarel-XXXXXX" + kSuffix;
    // mkostemps needs the suffix length, 5 for ".part", to find the X's it replaces in `name`.
    int fd = ::mkostemps(name.data(), static_cast<int>(std::strlen(kSuffix)), O_CLOEXEC);
    if (fd < 0) return Result<TemporaryFile>::failure(system_error_text(errno));
    return TemporaryFile(std::move(name), fd);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
    // Without this, the old object's destructor could unlink the file its new owner holds.
    other.path_.clear();
    other.fd_ = -1;
}

TemporaryFile::~TemporaryFile() {
    close_descriptor();
    if (!path_.empty()) ::unlink(path_.c_str());
}

void TemporaryFile::close_descriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Failed TemporaryFile::commit_to(const std::string& destination) {
    if (fd_ < 0) {
        // Reached after close_descriptor(); a read-only descriptor is enough for fsync.
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return Fault::from_errno(errno);
    }
    // On disk before the rename, so that a crash never leaves an empty or
    // partial file under the destination's name.
    if (::fsync(fd_) != 0 && errno != EINVAL) return Fault::from_errno(errno);
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) return Fault::from_errno(errno);
    if (std::rename(path_.c_str(), destination.c_str()) != 0) return Fault::from_errno(errno);
    path_.clear();
    return sync_folder(parent_folder(destination));
}

Result<WorkFolder> WorkFolder::create(const std::string& prefix) {
    std::string name = prefix + "XXXXXX";
    if (!::mkdtemp(name.data())) return Result<WorkFolder>::failure(system_error_text(errno));
    return WorkFolder(std::move(name));
}

WorkFolder::~WorkFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedUtf8Locale::ScopedUtf8Locale()
    : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    // Affects the calling thread only; if newlocale failed, the thread keeps its locale.
    if (utf8_) previous_ = ::uselocale(utf8_);
}

ScopedUtf8Locale::~ScopedUtf8Locale() {
    if (!utf8_) return;
    ::uselocale(previous_);
    ::freelocale(utf8_);
}

// Searching back from position 0 makes this a prefix test: "a.tamarel-b" does not match.
bool is_temporary_name(const std::string& name) { return name.rfind(".tamarel-", 0) == 0; }

Result<std::uint64_t> free_space(const std::string& path) {
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0)
        return Result<std::uint64_t>::failure(system_error_text(errno));
    // f_bavail leaves out blocks reserved for root; widening it first keeps the product in 64
    // bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

Failed sync_folder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fault::from_errno(errno);
    int synced = ::fsync(fd);
    // Saved because close() may overwrite errno.
    int sync_errno = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the data itself was synced.
    if (synced != 0 && sync_errno != EINVAL && sync_errno != EROFS)
        return Fault::from_errno(sync_errno);
    return std::nullopt;
}

std::string parent_folder(const std::string& path) {
    // "a.zip" gives ".", "/a.zip" gives "/", "/x/a.zip" gives "/x".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string temporary_folder() {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string folder = env && *env ? env : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::string date_text(const std::tm& time) {
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0: 126, 11 and 15 give "2026-12-15".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday);
    return text;
}

}  // namespace tamarel::backup
