#pragma once

#include <string>

namespace tamarel {

// Writes `line` and an end of line to standard output in one write, then
// flushes. Log records, the command runner's answers and debugging lines all
// share standard output; one write per line keeps other threads' lines from
// cutting into each other.
void write_stdout_line(const std::string& line);

}  // namespace tamarel
