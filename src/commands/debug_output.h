#pragma once

#include <string>

namespace tamarel {

// One debugging line on standard output, written whole so that lines of
// other threads never cut into it.
void write_debug_line(const std::string& line);

// `text` between double quotes, with the usual escapes.
std::string quoted(const std::string& text);

}  // namespace tamarel
