#include "file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "utf8.h"

namespace tamarel {

namespace fs = std::filesystem;

namespace {

Outcome system_failure(const std::string& what, const std::string& path, int error) {
    return Outcome::failure(what + " " + path + ": " + std::strerror(error));
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now so that a failing close (delayed write errors) is seen.
    int close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

std::string random_suffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 10; ++i) suffix += kDigits[generator() % (sizeof kDigits - 1)];
    return suffix;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Outcome read_text_file(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return system_failure("failed to open", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode))
        return system_failure("failed to read", path, EISDIR);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_failure("failed to read", path, errno);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return Outcome::success(to_valid_utf8(bytes));
}

Outcome write_file(const std::string& path, const std::string& bytes) {
    // Writing through a symbolic link replaces the file it points to, not the link.
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        auto resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (target.filename().empty()) return system_failure("failed to write", path, EISDIR);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    // Mode 0666 lets the umask decide, like any newly created file.
    std::string temp;
    int raw_fd = -1;
    for (int attempt = 0; attempt < 20 && raw_fd < 0; ++attempt) {
        temp = (folder / ("." + target.filename().string() + ".tmp-" + random_suffix())).string();
        raw_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw_fd < 0 && errno != EEXIST) break;
    }
    if (raw_fd < 0) return system_failure("failed to write", path, errno);
    FileDescriptor fd(raw_fd);

    auto abandon = [&](int error) {
        ::unlink(temp.c_str());
        return system_failure("failed to write", path, error);
    };
    // A replaced file keeps its permissions.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return abandon(EISDIR);
        ::fchmod(fd.get(), existing.st_mode & 07777);
    }
    if (!write_all(fd.get(), bytes)) return abandon(errno);
    if (::fsync(fd.get()) != 0) return abandon(errno);
    if (fd.close() != 0) return abandon(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);
    return Outcome::success();
}

Outcome create_dir(const std::string& path, bool recursive) {
    std::error_code ec;
    if (recursive)
        fs::create_directories(path, ec);
    else
        fs::create_directory(path, ec);
    if (ec) return Outcome::failure("failed to create directory " + path + ": " + ec.message());
    // create_directory reports an existing non-directory entry as success.
    if (!fs::is_directory(path, ec))
        return system_failure("failed to create directory", path, EEXIST);
    return Outcome::success();
}

Outcome rename_file(const std::string& old_path, const std::string& new_path) {
    if (::rename(old_path.c_str(), new_path.c_str()) != 0)
        return Outcome::failure("failed to rename " + old_path + " to " + new_path + ": " +
                                std::strerror(errno));
    return Outcome::success();
}

Outcome path_exists(const std::string& path) {
    std::error_code ec;
    return Outcome::success(fs::exists(path, ec));
}

}  // namespace tamarel
