// tamarel-cmd: the program's command table without any window, for tests.
// Reads one call per line, {"id": N, "cmd": "...", "args": {...}}, and
// writes one answer per line, {"id": N, "ok": VALUE} or {"id": N, "error": TEXT},
// in completion order. Events emitted by commands come out as
// {"event": NAME, "payload": VALUE} lines.
#include <sys/stat.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>

#include "app_paths.h"
#include "call_text.h"
#include "command_table.h"
#include "compact_json.h"
#include "log.h"
#include "stdout_line.h"
#include "system_error.h"

namespace {

void write_line(const tamarel::Json& value) {
    tamarel::write_stdout_line(tamarel::compact_json(value));
}

}  // namespace

int main() {
    using namespace tamarel;
    // The teacher's records, photos and settings are hers alone: every file and
    // folder the program creates is private to the user, whatever the session's umask.
    ::umask(077);
    log::start(app_paths().log_dir);
    // The system's own words for a failure are for the log; pages get French.
    set_diagnostics_sink([](const std::string& line) { log::write(log::warn, "system", line); });

    HostHooks hooks;
    hooks.emit = [](const std::string& event, const Json& payload, const std::string&) {
        write_line(Json{{"event", event}, {"payload", payload}});
    };

    std::mutex pending_mutex;
    std::condition_variable all_answered;
    long pending = 0;

    {
        Dispatcher dispatcher;
        register_command_table(dispatcher, hooks);
        register_window_stand_ins(dispatcher);

        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty()) continue;
            CallText call = parse_call(line);
            if (!call.ok()) {
                write_line(Json{{"id", call.id}, {"error", call.error}});
                continue;
            }
            Json id = call.id;
            std::string cmd = std::move(call.cmd);
            Json args = std::move(call.args);
            {
                std::lock_guard lock(pending_mutex);
                ++pending;
            }
            dispatcher.dispatch(cmd, args, CallContext{""}, [&, id](Outcome outcome) {
                if (outcome.ok())
                    write_line(Json{{"id", id}, {"ok", outcome.value()}});
                else
                    write_line(Json{{"id", id}, {"error", outcome.error()}});
                std::lock_guard lock(pending_mutex);
                if (--pending == 0) all_answered.notify_all();
            });
        }
        // Standard input closed: answer what is still running, then stop.
        std::unique_lock lock(pending_mutex);
        all_answered.wait(lock, [&] { return pending == 0; });
    }
    return 0;
}
