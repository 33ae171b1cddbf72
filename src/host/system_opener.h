#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outcome.h"

namespace tamarel {

// The access rule for opening an address with the desktop's default handler:
// "mailto:" or "tel:" followed by a word character, or "http://" / "https://"
// followed by a word character, and at least one more character after that.
// Control characters are refused anywhere in the address.
bool address_allowed(std::string_view address);

// Starts `program` found on PATH with exactly `arguments`, no shell, and
// reaps it in the background. Fails when it cannot be started.
Outcome start_program(const std::string& program, const std::vector<std::string>& arguments);

// `open`: hands an allowed address to "xdg-open".
Outcome open_address(const std::string& address);

// `relaunch`: starts a new instance of this program, then ends this one.
// Answers only when the new instance could not be started.
Outcome relaunch_program();

}  // namespace tamarel
