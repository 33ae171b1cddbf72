/*
 * Extracts a path's extension in lower case, so callers can compare it regardless of case.
 */
#include "served_file.h"

#include <algorithm>
#include <cctype>

namespace tamarel {

std::string lower_extension(std::string_view path) {
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    // ".profile" has no extension, "a.tar.GZ" gives "gz".
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(name.substr(dot + 1));
    // tolower needs a non-negative value, hence unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace tamarel
