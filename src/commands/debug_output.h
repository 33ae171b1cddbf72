#pragma once

#include <string>

#include "stdout_line.h"

namespace tamarel {

// `text` between double quotes, with the usual escapes.
std::string quoted(const std::string& text);

}  // namespace tamarel
