#pragma once

#include <string>
#include <string_view>

namespace tamarel {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD. JSON
// answers must be valid UTF-8, and a stray byte in a user's file should cost
// one character, not the whole file.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace tamarel
