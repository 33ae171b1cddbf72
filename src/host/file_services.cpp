#include "file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "regular_file.h"
#include "utf8.h"

namespace tamarel {

namespace fs = std::filesystem;

namespace {

// What failed, where, and why in the teacher's words; the system's own text
// goes to the log through system_error_text.
Outcome system_failure(const std::string& what, const std::string& path, int error) {
    return Outcome::failure(what + " " + path + " : " + system_error_text(error));
}

constexpr const char* kCannotRead = "Impossible de lire le fichier";
constexpr const char* kCannotWrite = "Impossible d'écrire le fichier";
constexpr const char* kCannotCreate = "Impossible de créer le dossier";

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
    auto file = open_regular_file(path, kMaxTextFileBytes);
    if (!file.ok())
        return Outcome::failure(std::string(kCannotRead) + " " + path + " : " + file.error());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.value().get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_failure(kCannotRead, path, errno);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // The file may grow while it is read.
        if (bytes.size() > kMaxTextFileBytes)
            return Outcome::failure(std::string(kCannotRead) + " " + path + " : " +
                                    too_large_text(kMaxTextFileBytes));
    }
    return Outcome::success(to_valid_utf8(bytes));
}

Outcome write_file(const std::string& path, const std::string& bytes) {
    fs::path target(path);
    if (target.filename().empty()) return system_failure(kCannotWrite, path, EISDIR);
    // Writing through a symbolic link replaces the file it points to, not the
    // link; a link that points nowhere is refused rather than replaced.
    struct stat existing {};
    const bool replaces = ::lstat(target.c_str(), &existing) == 0;
    if (replaces && S_ISLNK(existing.st_mode)) {
        std::error_code ec;
        target = fs::canonical(target, ec);
        if (ec) return system_failure(kCannotWrite, path, ec.value());
        if (::stat(target.c_str(), &existing) != 0)
            return system_failure(kCannotWrite, path, errno);
    }
    // Renaming over a FIFO, a device or a directory would replace it with a
    // plain file: only a regular file is ever replaced.
    if (replaces && S_ISDIR(existing.st_mode)) return system_failure(kCannotWrite, path, EISDIR);
    if (replaces && !S_ISREG(existing.st_mode))
        return Outcome::failure(std::string(kCannotWrite) + " " + path +
                                " : ce n'est pas un fichier ordinaire");
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    // Mode 0666 lets the umask decide, like any newly created file.
    std::string temp;
    int raw_fd = -1;
    for (int attempt = 0; attempt < 20 && raw_fd < 0; ++attempt) {
        // A name the start-up tidying knows as ours.
        temp = (folder / (".tamarel-" + random_suffix() + ".part")).string();
        raw_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw_fd < 0 && errno != EEXIST) break;
    }
    if (raw_fd < 0) return system_failure(kCannotWrite, path, errno);
    FileHandle fd(raw_fd);

    auto abandon = [&](int error) {
        ::unlink(temp.c_str());
        return system_failure(kCannotWrite, path, error);
    };
    // A replaced file keeps its permissions.
    if (replaces) ::fchmod(fd.get(), existing.st_mode & 07777);
    if (!write_all(fd.get(), bytes)) return abandon(errno);
    if (::fsync(fd.get()) != 0) return abandon(errno);
    // Closed now so that a failing close (delayed write errors) is seen.
    if (::close(fd.release()) != 0) return abandon(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);
    return Outcome::success();
}

Outcome create_dir(const std::string& path, bool recursive) {
    std::error_code ec;
    if (recursive)
        fs::create_directories(path, ec);
    else
        fs::create_directory(path, ec);
    if (ec) return system_failure(kCannotCreate, path, ec.value());
    // create_directory reports an existing non-directory entry as success.
    if (!fs::is_directory(path, ec)) return system_failure(kCannotCreate, path, EEXIST);
    return Outcome::success();
}

Outcome rename_file(const std::string& old_path, const std::string& new_path) {
    if (::rename(old_path.c_str(), new_path.c_str()) != 0)
        return Outcome::failure("Impossible de renommer " + old_path + " en " + new_path + " : " +
                                system_error_text(errno));
    return Outcome::success();
}

Outcome path_exists(const std::string& path) {
    std::error_code ec;
    return Outcome::success(fs::exists(path, ec));
}

}  // namespace tamarel
