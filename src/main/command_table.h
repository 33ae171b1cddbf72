#pragma once

#include <functional>
#include <string>

#include "dispatcher.h"
#include "outcome.h"

namespace tamarel {

// What differs between the windowed program and the command runner: how an
// event reaches listeners and how the print window is opened.
struct HostHooks {
    // Delivers an event from the window `sender` to every listener.
    std::function<void(const std::string& event, const Json& payload, const std::string& sender)>
        emit;
    // Opens the print window; fails when one is already open or there is no display.
    std::function<Outcome()> open_print_window;
};

// Each room registers its commands; parsing of arguments stays in these files.
void register_store_commands(Dispatcher& dispatcher);
void register_native_commands(Dispatcher& dispatcher, const HostHooks& hooks);
void register_service_commands(Dispatcher& dispatcher, const HostHooks& hooks);

// The whole table shared by `tamarel` and `tamarel-cmd`.
void register_command_table(Dispatcher& dispatcher, const HostHooks& hooks);

}  // namespace tamarel
