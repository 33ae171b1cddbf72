#pragma once

#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

struct PicturesListArgs {
    std::string pictures_path;

    static PicturesListArgs read(ArgReader& reader);
};

// The names of every entry of the folder, directories included, in the
// order the system lists them; an empty array when it cannot be read.
Outcome get_all_pictures(const PicturesListArgs& args);

}  // namespace tamarel
