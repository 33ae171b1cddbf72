#include "stdout_line.h"

#include <cstdio>

namespace tamarel {

void write_stdout_line(const std::string& line) {
    std::string whole = line + '\n';
    // The stream's own lock spans both calls, so a flush never splits a line.
    flockfile(stdout);
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

}  // namespace tamarel
