/*
 * Makes the folder with mkdtemp on the first request and returns the same path while it still
 * exists and TMPDIR names the same parent; otherwise it deletes the old folder first.
 */
#include "own_temporary_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "system_error.h"

namespace tamarel {

Result<std::string> OwnTemporaryFolder::path() {
    std::lock_guard lock(mutex_);
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string parent = tmpdir && *tmpdir ? tmpdir : "/tmp";
    struct stat st;
    if (!folder_.empty() && parent == parent_ && ::stat(folder_.c_str(), &st) == 0) return folder_;
    remove();
    std::string name = parent + "/" + prefix_ + "XXXXXX";
    if (!::mkdtemp(name.data())) return Result<std::string>::failure(system_error_text(errno));
    folder_ = name;
    parent_ = parent;
    return folder_;
}

// Takes no lock: path() calls this with mutex_ held, and locking again would deadlock.
void OwnTemporaryFolder::remove() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
}

}  // namespace tamarel
