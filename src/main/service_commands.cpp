#include "command_table.h"

namespace tamarel {

void register_service_commands(Dispatcher&, const HostHooks&) {}

}  // namespace tamarel
