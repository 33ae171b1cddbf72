#include "debug_output.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace tamarel {

void write_debug_line(const std::string& line) {
    std::string whole = line + '\n';
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

std::string quoted(const std::string& text) {
    // A path need not be valid UTF-8: the odd byte is shown as a replacement character.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tamarel
