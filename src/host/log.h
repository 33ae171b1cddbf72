#pragma once

#include <string>

namespace tamarel::log {

// Levels as the pages send them.
enum Level { trace = 1, debug = 2, info = 3, warn = 4, error = 5 };

inline constexpr unsigned long kMaxLogBytes = 40000;

// Creates the log directory, applies the size rule to "Tamarel.log" and opens
// it for appending. Logging still goes to standard output when this fails.
bool start(const std::string& log_dir);

// One record: "[YYYY-MM-DD][HH:MM:SS][LEVEL][target] message" in UTC, to the
// file and to standard output. Safe from any thread.
void write(int level, const std::string& target, const std::string& message);

// The record line without its end of line, for a given UTC time (seconds since the epoch).
std::string format_line(long long unix_seconds, int level, const std::string& target,
                        const std::string& message);

}  // namespace tamarel::log
