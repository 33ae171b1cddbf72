#include "call_text.h"

namespace tamarel {

CallText parse_call(const std::string& text) {
    CallText call;
    auto refuse = [&call](const std::string& why) {
        call.error = "invalid command call: " + why;
        return call;
    };
    // The parser itself walks any depth without recursing; values past the
    // bound are dropped as they are read, so that the rest of the call (its
    // id above all) can still be answered.
    bool too_deep = false;
    auto drop_too_deep = [&too_deep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kMaxCallDepth)
            too_deep = true;
        return depth < kMaxCallDepth;
    };
    Json value = Json::parse(text, drop_too_deep, false);
    if (value.is_discarded()) return refuse("not JSON");
    if (!value.is_object()) return refuse("not an object");
    if (auto id = value.find("id"); id != value.end()) call.id = *id;
    if (too_deep) return refuse("nested deeper than " + std::to_string(kMaxCallDepth) + " levels");
    auto cmd = value.find("cmd");
    if (cmd == value.end() || !cmd->is_string()) return refuse("`cmd` is not a text");
    call.cmd = cmd->get<std::string>();
    auto args = value.find("args");
    if (args == value.end() || args->is_null())
        call.args = Json::object();
    else if (args->is_object())
        call.args = std::move(*args);
    else
        return refuse("`args` is not an object");
    return call;
}

}  // namespace tamarel
