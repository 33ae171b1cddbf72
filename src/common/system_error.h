#pragma once

#include <functional>
#include <string>

namespace tamarel {

// The teacher's words for an errno value. The common causes have a French
// sentence of their own; any other says that the system refused, in French.
// The system's own (English) description goes only to the diagnostics sink,
// so that the log keeps what a developer needs and the page never shows it.
std::string system_error_text(int error_number);

// The French sentence alone, with nothing written to the diagnostics.
std::string french_system_error(int error_number);

// Where the system's own descriptions go: standard error until the host
// routes them to its log. Safe from any thread once set at start-up.
using DiagnosticsSink = std::function<void(const std::string& line)>;
void set_diagnostics_sink(DiagnosticsSink sink);
void write_diagnostic(const std::string& line);

}  // namespace tamarel
