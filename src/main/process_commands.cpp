// What the pages ask of the program itself: events between windows, the
// desktop's opener, a restart, the version and platform, and the log.
#include <cctype>
#include <optional>
#include <string>

#include "app_paths.h"
#include "command_table.h"
#include "log.h"
#include "system_opener.h"

namespace tamarel {

namespace {

// Event names travel into page scripts and listener tables: keep them plain.
bool valid_event_name(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        bool plain = std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
        if (!plain) return false;
    }
    return true;
}

struct EmitArgs {
    std::string event;
    Json payload;
    std::string sender;
    static EmitArgs read(ArgReader& r) {
        EmitArgs a{r.text("event"), r.any("payload"), r.window()};
        if (!r.failed() && !valid_event_name(a.event))
            r.refuse("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`");
        return a;
    }
};

struct OpenArgs {
    std::string address;
    static OpenArgs read(ArgReader& r) {
        OpenArgs a{r.text("path")};
        // Only the desktop's default handler is allowed, never a named program.
        if (r.optional_text("with")) r.refuse("opening with a chosen program is not allowed");
        return a;
    }
};

struct LogArgs {
    int level = 0;
    std::string message;
    std::string location;
    static LogArgs read(ArgReader& r) {
        std::int64_t level = r.integer("level");
        if (!r.failed() && (level < log::trace || level > log::error))
            r.fail("level", "expected a level from 1 to 5");
        return {static_cast<int>(level), r.text("message"),
                r.optional_text("location").value_or("webview")};
    }
};

}  // namespace

void register_process_commands(Dispatcher& d, const HostHooks& hooks) {
    d.add("emit", RunMode::at_once, [emit = hooks.emit](const EmitArgs& a) {
        if (emit) emit(a.event, a.payload, a.sender);
        return Outcome::success();
    });
    d.add("open", RunMode::at_once, [](const OpenArgs& a) { return open_address(a.address); });
    d.add("relaunch", RunMode::at_once, [](const NoArgs&) { return relaunch_program(); });
    d.add("getAppVersion", RunMode::at_once,
          [](const NoArgs&) { return Outcome::success(kAppVersion); });
    d.add("platform", RunMode::at_once, [](const NoArgs&) { return Outcome::success("linux"); });
    d.add("plugin:log|log", RunMode::at_once, [](const LogArgs& a) {
        log::write(a.level, a.location, a.message);
        return Outcome::success();
    });
}

}  // namespace tamarel
