#pragma once

#include <string>
#include <string_view>

namespace tamarel {

bool is_valid_utf8(std::string_view text);

// `text` with each maximal ill-formed subpart replaced by U+FFFD. JSON
// answers must be valid UTF-8, and a stray byte in a file name, a database
// cell or a user's file should cost one character, not the whole answer.
std::string to_valid_utf8(std::string_view text);

}  // namespace tamarel
