#pragma once

#include <string>

#include "build_info.h"

namespace tamarel {

inline constexpr const char* kAppName = "Tamarel";
inline constexpr const char* kAppIdentifier = "fr.tamarel-app";

// The per-user directories, read from the environment each time so tests can
// point them elsewhere. None of them ends with a separator.
struct AppPaths {
    std::string home_dir;      // $HOME (else the account's home folder)
    std::string config_dir;    // $XDG_CONFIG_HOME (else ~/.config) + identifier
    std::string log_dir;       // config_dir + "/logs"
    std::string data_dir;      // $XDG_DATA_HOME (else ~/.local/share) + identifier
    std::string resource_dir;  // the folder of the running program
};

AppPaths app_paths();

}  // namespace tamarel
