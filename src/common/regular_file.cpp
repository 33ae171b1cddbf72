/*
 * Opens a path first and then examines the descriptor, so the file that was checked is the one
 * later read. The handle owns the descriptor from the start, and every early return closes it.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tamarel {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test, moving a handle onto itself would close the descriptor and keep its
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

int FileHandle::release() {
    int fd = fd_;
    // The destructor skips -1, so closing is now up to the caller.
    fd_ = -1;
    return fd;
}

std::string too_large_text(std::uint64_t max_bytes) {
    return "Le fichier dépasse la taille permise (" + std::to_string(max_bytes) + " octets)";
}

Result<FileHandle> open_regular_file(const std::string& path, std::uint64_t max_bytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer before the type
    // can even be checked.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return Result<FileHandle>::failure(system_error_text(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return Result<FileHandle>::failure(system_error_text(errno));
    if (S_ISDIR(info.st_mode)) return Result<FileHandle>::failure(system_error_text(EISDIR));
    if (!S_ISREG(info.st_mode))
        return Result<FileHandle>::failure("Ce chemin ne désigne pas un fichier ordinaire.");
    // A file of exactly `max_bytes` passes.
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return Result<FileHandle>::failure(too_large_text(max_bytes));
    int flags = ::fcntl(file.get(), F_GETFL);
    // Clears that one flag and keeps the others as they were read.
    if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

}  // namespace tamarel
