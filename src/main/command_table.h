#pragma once

#include <functional>
#include <string>

#include "dispatcher.h"
#include "outcome.h"

namespace tamarel {

// What differs between the windowed program and the command runner in the
// shared table: how an event reaches listeners.
struct HostHooks {
    // Delivers an event from the window `sender` to every listener.
    std::function<void(const std::string& event, const Json& payload, const std::string& sender)>
        emit;
};

// Each room registers its commands as a table, one line per command.
void register_store_commands(Dispatcher& dispatcher);
void register_native_commands(Dispatcher& dispatcher);
void register_file_commands(Dispatcher& dispatcher);
void register_path_commands(Dispatcher& dispatcher);
void register_http_commands(Dispatcher& dispatcher);
void register_process_commands(Dispatcher& dispatcher, const HostHooks& hooks);
void register_backup_commands(Dispatcher& dispatcher, const HostHooks& hooks);
void register_upkeep_commands(Dispatcher& dispatcher);
void register_audio_commands(Dispatcher& dispatcher, const HostHooks& hooks);
void register_pupil_file_commands(Dispatcher& dispatcher);

// Ends a recording under way and removes its file: once the windows are
// gone, no level event may reach them.
void end_audio_recording();

// The host services of the pages: files, paths, HTTP and process.
void register_service_commands(Dispatcher& dispatcher, const HostHooks& hooks);

// The whole table shared by `tamarel` and `tamarel-cmd`.
void register_command_table(Dispatcher& dispatcher, const HostHooks& hooks);

// For the command runner: every window-only command answers that it needs a display.
void register_window_stand_ins(Dispatcher& dispatcher);

}  // namespace tamarel
