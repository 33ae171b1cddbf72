#include "reveal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "debug_output.h"
#include "file_io.h"

extern char** environ;

namespace tamarel {

std::vector<std::string> reveal_command(const std::string& path) {
    if (path.find(',') == std::string::npos) {
        return {"dbus-send",
                "--session",
                "--dest=org.freedesktop.FileManager1",
                "--type=method_call",
                "/org/freedesktop/FileManager1",
                "org.freedesktop.FileManager1.ShowItems",
                "array:string:\"file://" + path + "\"",
                "string:\"\""};
    }
    std::string folder = path;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::string trimmed = path;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
        const auto slash = trimmed.rfind('/');
        folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    }
    // A relative folder starting with a dash would read as an option.
    if (!folder.empty() && folder[0] == '-') folder = "./" + folder;
    return {"xdg-open", folder};
}

Status start_detached(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets no input and its output is dropped: the command runner
    // speaks on standard output, and the host's descriptors are none of its
    // business. Its error output still reaches the terminal or journal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return Status::failure(system_error_text(error));

    // Nobody waits for the file manager; a thread reaps the child so that it
    // does not linger as a zombie.
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return Status::success();
}

Outcome show_in_folder(const ShowInFolderArgs& args) {
    const std::vector<std::string> command = reveal_command(args.path);
    Status started = start_detached(command);
    // The page is told nothing either way; the line helps whoever reads the output.
    if (!started.ok()) write_stdout_line("Error " + command[0] + ": " + started.error());
    return Outcome::success(nullptr);
}

ShowInFolderArgs ShowInFolderArgs::read(ArgReader& r) { return {r.absolute_path("path")}; }

}  // namespace tamarel
