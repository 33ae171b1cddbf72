#include "command_table.h"

namespace tamarel {

void register_native_commands(Dispatcher&, const HostHooks&) {}

}  // namespace tamarel
