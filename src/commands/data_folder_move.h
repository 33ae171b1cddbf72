#pragma once

#include <functional>
#include <string>

#include "arg_reader.h"
#include "outcome.h"

namespace tamarel {

// The refusal of a folder that holds anything the program did not write:
// a move replaces what it finds there, and the program never deletes a file
// that is not its own.
extern const char* const kForeignFolderText;

// What a chosen folder holds. `data` is a Tamarel data folder (a database,
// or the single-file store of older versions) that a move would replace or
// that the program could use as it is; `empty` holds nothing a move would
// replace but our own files.
enum class FolderKind { empty, data };

// Reads `folder` and sorts it, or fails with kForeignFolderText (or the
// system's words when it cannot be read).
Result<FolderKind> inspect_folder(const std::string& folder);

struct InspectFolderArgs {
    std::string folder;

    static InspectFolderArgs read(ArgReader& reader);
};

// Answers "empty" or "data", or fails as inspect_folder does.
Outcome inspect_data_folder(const InspectFolderArgs& args);

struct MoveDataArgs {
    std::string src_folder;
    std::string target_folder;
    // The configuration file that names the data folder; switching it is
    // the move's commit point.
    std::string config_file;

    static MoveDataArgs read(ArgReader& reader);
};

// The steps of a move, in order. Up to `placed` the configuration still
// names the source, which is whole; from `switched` on it names the target,
// which is whole too.
enum class MoveStep { staged, verified, placed, switched };
const char* move_step_name(MoveStep step);

// What tests change in a move: the copy made across disks forced on one
// disk, and a call after each step whose failure stops the move there.
struct MoveSeam {
    bool copy_only = false;
    std::function<Status(MoveStep step, const std::string& staging)> after_step;
};

// Moves "settings.json", "data.sqlite", "pictures", "sons" and "backups" from the
// data folder into the chosen folder, all or nothing: each is linked (same
// disk) or copied into a hidden staging folder in the target and verified
// there, the staged entries are put in place (a replaced database is kept in
// the target's "backups"), the configuration file is switched to the target,
// and only then are the source's entries removed. Any failure before the
// switch leaves the source as it was and the target as it was found.
// Answers true.
Outcome move_data(const MoveDataArgs& args);
Outcome move_data_with(const MoveDataArgs& args, const MoveSeam& seam);

}  // namespace tamarel
