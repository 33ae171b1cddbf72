// Tamarel: one process, a GTK main loop, and web views showing the built-in pages.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_paths.h"
#include "command_table.h"
#include "embedded_files.h"
#include "host_app.h"
#include "log.h"
#include "single_instance.h"
#include "system_error.h"

int main(int argc, char** argv) {
    using namespace tamarel;
    // The teacher's records, photos and settings are hers alone: every file and
    // folder the program creates is private to the user, whatever the session's umask.
    ::umask(077);

    // Only a WebDriver session may reach the web engine's inspector socket.
    const char* automation = std::getenv("TAMAREL_AUTOMATION");
    if (!automation || std::strcmp(automation, "1") != 0) unsetenv("WEBKIT_INSPECTOR_SERVER");

    // One program per user. A later start (a double click too many) shows the
    // running window and ends, before it writes the log or reads any data. The
    // program's own relaunch waits for its predecessor to end instead.
    SingleInstance instance(instance_base());
    const char* startup_id = std::getenv("DESKTOP_STARTUP_ID");
    auto claim = instance.claim_or_present(startup_id ? startup_id : "", std::chrono::seconds(3));
    if (claim.ok() && claim.value() != SingleInstance::Claim::owned) {
        bool shown = claim.value() == SingleInstance::Claim::presented;
        std::printf("Tamarel is already running%s\n", shown ? "; its window was shown" : "");
        return 0;
    }

    Dispatcher dispatcher;
    HostApp host(dispatcher, builtin_files());
    log::start(app_paths().log_dir);
    // The system's own words for a failure are for the log; pages get French.
    set_diagnostics_sink([](const std::string& line) { log::write(log::warn, "system", line); });

    HostHooks hooks;
    hooks.emit = [&host](const std::string& event, const Json& payload, const std::string& sender) {
        host.emit(event, payload, sender);
    };
    register_command_table(dispatcher, hooks);
    host.register_window_commands(dispatcher);

    Outcome started = host.start(argc, argv);
    if (started.ok()) {
        // Without the lock or the socket the program still runs, unguarded.
        Status guarded =
            claim.ok() ? host.answer_later_starts(instance) : Status::failure(claim.error());
        if (!guarded.ok()) log::write(log::warn, "instance", guarded.error());
        started = host.run();
        end_audio_recording();
    }
    if (!started.ok()) {
        std::fprintf(stderr, "Tamarel could not be run: %s\n", started.error().c_str());
        return 1;
    }
    return 0;
}
