/*
 * Fills a dispatcher by calling the registration function of each group of commands, handing the
 * hooks on to the groups that take them.
 */
#include "command_table.h"

#include "window_commands.h"

namespace tamarel {

void register_service_commands(Dispatcher& dispatcher, const HostHooks& hooks) {
    register_file_commands(dispatcher);
    register_path_commands(dispatcher);
    register_http_commands(dispatcher);
    register_process_commands(dispatcher, hooks);
}

void register_command_table(Dispatcher& dispatcher, const HostHooks& hooks) {
    register_store_commands(dispatcher);
    register_native_commands(dispatcher);
    register_backup_commands(dispatcher, hooks);
    register_pupil_file_commands(dispatcher);
    register_upkeep_commands(dispatcher);
    register_audio_commands(dispatcher, hooks);
    register_service_commands(dispatcher, hooks);
}

void register_window_stand_ins(Dispatcher& dispatcher) {
    // Each name becomes a std::string that its handler keeps a copy of, for the answer:
    // "openDialog" gives "command openDialog needs a display".
    for (std::string name : window_command::all)
        dispatcher.add(name, RunMode::at_once,
                       [name](const NoArgs&) { return Outcome::failure(needs_display(name)); });
}

}  // namespace tamarel
