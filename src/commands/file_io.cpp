/*
 * Copies between descriptors and writes files whose destination changes only by a rename. A
 * StagedFile is created under a random hidden name, filled through its descriptor or stream, then
 * put in place by commit(); discard() closes and unlinks it after a failed commit or on
 * destruction. Once stream() has opened a stream, that stream owns the descriptor, so only one of
 * the two is ever closed.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace tamarel {

FileStream::~FileStream() {
    if (stream_) std::fclose(stream_);
}

Result<FileStream> stream_of(FileHandle file) {
    std::FILE* stream = ::fdopen(file.get(), "rb");
    if (!stream) return Result<FileStream>::failure(system_error_text(errno));
    // Given up only after fdopen has succeeded: until then the handle still owns the descriptor.
    file.release();
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    return FileStream(stream);
}

Status copy_contents(int from, int to) {
    bool in_kernel = true;
    for (;;) {
        if (in_kernel) {
            // Null offsets make the call use and advance both descriptors' own positions, so if a
            // later call fails over to read and write, they carry on where the kernel stopped.
            ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return Status::success();
            if (errno == EINTR) continue;
            // Older kernels and some file systems cannot copy between these two files.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return Status::failure(system_error_text(errno));
            in_kernel = false;
        }
        char buffer[1 << 16];
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::failure(system_error_text(errno));
        }
        if (n == 0) return Status::success();
        // A write may take less than it was offered: if 40000 of 65536 bytes go out, the next turn
        // offers the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return Status::failure(system_error_text(errno));
            }
            done += w;
        }
    }
}

Result<StagedFile> StagedFile::create(const std::string& destination) {
    const auto slash = destination.rfind('/');
    // The temporary file shares the destination's folder because rename cannot cross file systems.
    // "out/a.jpg" gives "out/", slash included.
    const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash + 1);
    std::random_device entropy;
    std::mt19937_64 random(static_cast<std::uint64_t>(entropy()) << 32 | entropy());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".tamarel-%016llx.part",
                      static_cast<unsigned long long>(random()));
        std::string temporary = (slash == std::string::npos ? "" : folder) + name;
        // 0666 and the process's umask give the permissions any new file gets.
        int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return StagedFile(destination, std::move(temporary), fd);
        // Only a name already taken is worth another draw; other errors would come back with any
        // name.
        if (errno != EEXIST) return Result<StagedFile>::failure(system_error_text(errno));
    }
    return Result<StagedFile>::failure(system_error_text(EEXIST));
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : destination_(std::move(other.destination_)),
      temporary_(std::move(other.temporary_)),
      fd_(other.fd_),
      stream_(other.stream_) {
    // Leaves the moved-from object with nothing to close or unlink when its destructor runs.
    other.fd_ = -1;
    other.stream_ = nullptr;
    other.temporary_.clear();
}

StagedFile::~StagedFile() { discard(); }

// Resets each field it releases, so the destructor can run it again after a failed commit()
// without effect.
void StagedFile::discard() {
    if (stream_) {
        std::fclose(stream_);  // closes fd_ too
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    stream_ = nullptr;
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::FILE* StagedFile::stream() {
    // If fdopen fails, fd_ is still ours and discard() closes it directly.
    if (!stream_ && fd_ >= 0) stream_ = ::fdopen(fd_, "wb");
    return stream_;
}

Status StagedFile::set_permissions(mode_t mode) {
    // Works only before commit(), which sets fd_ to -1.
    if (::fchmod(fd_, mode) != 0) return Status::failure(system_error_text(errno));
    return Status::success();
}

Status StagedFile::commit() {
    // Bytes still in the stdio buffer are unknown to the kernel, so they must be flushed before
    // fdatasync can cover them.
    if (stream_ && std::fflush(stream_) != 0) {
        Status failed = Status::failure(system_error_text(errno));
        discard();
        return failed;
    }
    // On disk before the rename, so that a crash leaves the old file or the
    // whole new one, never an empty file under the destination's name.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
        // The text is taken before discard(), whose own system calls may overwrite errno.
        Status failed = Status::failure(system_error_text(errno));
        discard();
        return failed;
    }
    int closed = stream_ ? std::fclose(stream_) : ::close(fd_);
    int close_errno = errno;
    // Cleared even when closing failed, so that discard() does not close the same descriptor
    // twice.
    stream_ = nullptr;
    fd_ = -1;
    if (closed != 0) {
        discard();
        return Status::failure(system_error_text(close_errno));
    }
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        Status failed = Status::failure(system_error_text(errno));
        discard();
        return failed;
    }
    // The temporary name is gone after the rename; forgetting it keeps the destructor from trying
    // to unlink it.
    temporary_.clear();
    return Status::success();
}

}  // namespace tamarel
