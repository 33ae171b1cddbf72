#pragma once

#include <string>
#include <vector>

#include "arg_reader.h"
#include "outcome.h"
#include "result.h"

namespace tamarel {

struct ShowInFolderArgs {
    std::string path;

    static ShowInFolderArgs read(ArgReader& reader);
};

// The program and arguments that show `path` in the desktop's file manager:
// a ShowItems request over D-Bus, or, for a path holding a comma (which
// dbus-send would take for an array separator), the opener on its folder.
std::vector<std::string> reveal_command(const std::string& path);

// Starts that program in the background, without a shell, and answers null
// at once; the child is reaped when it ends and nothing of it is observed.
Outcome show_in_folder(const ShowInFolderArgs& args);

// Starts `argv` (searched in PATH) in the background with the process's
// environment. Answers the start failure's description, if any.
Status start_detached(const std::vector<std::string>& argv);

}  // namespace tamarel
