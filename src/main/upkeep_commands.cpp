// The teacher's password and the data folder's upkeep at start.
#include "command_table.h"
#include "leftovers.h"
#include "password_hash.h"

namespace tamarel {

void register_upkeep_commands(Dispatcher& d) {
    // A slow hash on purpose: never on the window's thread.
    d.add("hash_password", RunMode::task, hash_password);
    d.add("check_password", RunMode::task, check_password);
    // Walks folders that may hold a whole backup's leftovers.
    d.add("tidy_data_folder", RunMode::task, tidy_data_folder);
}

}  // namespace tamarel
