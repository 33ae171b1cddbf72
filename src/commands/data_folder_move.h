#pragma once

#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

struct MoveDataArgs {
    std::string src_folder;
    std::string target_folder;

    static MoveDataArgs read(ArgReader& reader);
};

// Moves "settings.json", "data.sqlite" and "pictures" from the data folder
// to the chosen folder, replacing the chosen folder's own. Each is renamed,
// never copied. Answers true, or fails with the system's text.
Outcome move_data(const MoveDataArgs& args);

}  // namespace tamarel
