#pragma once

#include <string>

#include "outcome.h"

namespace tamarel {

// How deep the JSON of one call may nest. The program's own calls stay far
// below it (a pupil's tree inside a print payload is about a dozen levels);
// much deeper values would overflow the stack of the code that copies them.
inline constexpr int kMaxCallDepth = 128;

// One call as a page (or a client of the command runner) sends it.
struct CallText {
    Json id;  // only the command runner's lines carry one
    std::string cmd;
    Json args;          // always an object
    std::string error;  // why the call is refused; empty for a sound call

    bool ok() const { return error.empty(); }
};

// Reads the JSON text of one call, {"cmd": NAME, "args": {...}}. Text that
// is not JSON, nests deeper than kMaxCallDepth, or is not of that shape is
// refused with the reason; `id` is still read from a refused call where it
// can be, so that the refusal answers the right call.
CallText parse_call(const std::string& text);

}  // namespace tamarel
