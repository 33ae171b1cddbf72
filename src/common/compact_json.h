#pragma once

#include <string>

#include "outcome.h"

namespace tamarel {

// JSON as the channel and the command runner send it: one line, no spaces,
// members sorted by name, and text that is not valid UTF-8 replaced rather
// than thrown on.
inline std::string compact_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tamarel
