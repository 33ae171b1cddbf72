#pragma once

#include <string>
#include <string_view>

namespace tamarel {

bool is_valid_utf8(std::string_view text);

// `text` with each byte that is not part of a valid UTF-8 sequence replaced
// by U+FFFD, for names that must travel as JSON text.
std::string to_valid_utf8(std::string_view text);

}  // namespace tamarel
