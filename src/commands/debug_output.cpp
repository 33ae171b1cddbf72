#include "debug_output.h"

#include "compact_json.h"

namespace tamarel {

std::string quoted(const std::string& text) {
    // A path need not be valid UTF-8: the odd byte is shown as a replacement character.
    return compact_json(Json(text));
}

}  // namespace tamarel
