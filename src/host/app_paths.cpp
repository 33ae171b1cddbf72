/*
 * Works out the folders from the environment, the account database and /proc. It only builds
 * strings: no folder is created or checked for existence.
 */
#include "app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tamarel {

namespace {

std::string home_dir() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// XDG variables only count when they hold an absolute path.
std::string xdg_dir(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    return home_dir() + "/" + fallback;
}

std::string strip_trailing_separators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

AppPaths app_paths() {
    AppPaths paths;
    paths.home_dir = strip_trailing_separators(home_dir());
    // With XDG_CONFIG_HOME set to "/srv/conf//", this gives "/srv/conf/" and the identifier.
    paths.config_dir =
        strip_trailing_separators(xdg_dir("XDG_CONFIG_HOME", ".config")) + "/" + kAppIdentifier;
    paths.log_dir = paths.config_dir + "/logs";
    paths.data_dir =
        strip_trailing_separators(xdg_dir("XDG_DATA_HOME", ".local/share")) + "/" + kAppIdentifier;
    std::error_code ec;
    // With `ec`, an unreadable link leads to "/" instead of an exception.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    paths.resource_dir = ec ? std::string("/") : exe.parent_path().string();
    return paths;
}

}  // namespace tamarel
