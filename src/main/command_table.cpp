#include "command_table.h"

namespace tamarel {

void register_command_table(Dispatcher& dispatcher, const HostHooks& hooks) {
    register_store_commands(dispatcher);
    register_native_commands(dispatcher, hooks);
    register_service_commands(dispatcher, hooks);
}

}  // namespace tamarel
