#pragma once

#include <string>
#include <string_view>

namespace tamarel {

// One answer of a scheme handler: the window code turns it into a response.
struct ServedFile {
    int status;
    std::string content_type;
    std::string body;
};

// The lower-case extension of the last path component, without its point;
// empty when there is none.
std::string lower_extension(std::string_view path);

}  // namespace tamarel
