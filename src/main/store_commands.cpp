#include "command_table.h"

namespace tamarel {

void register_store_commands(Dispatcher&) {}

}  // namespace tamarel
