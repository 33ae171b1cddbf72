#pragma once

#include <string_view>

#include "embedded_files.h"
#include "served_file.h"

namespace tamarel {

// The policy every built-in page runs under; it replaces the placeholder
// "__TAMAREL_CSP__" of each HTML page. Images may also come from local files
// through the `asset` scheme (both of its URL forms). A sound note is read
// with fetch() through `asset` and played from an object URL, since <audio>
// cannot load a custom scheme itself.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' asset: https://asset.localhost; "
    "style-src 'self' 'unsafe-inline'; connect-src 'self' asset:; media-src 'self' blob:";

inline constexpr std::string_view kCspPlaceholder = "__TAMAREL_CSP__";

// The content type of a built-in file, by its extension.
std::string_view builtin_content_type(std::string_view path);

// The entry of `table` stored under exactly `path`, or null.
const EmbeddedFile* find_builtin(const EmbeddedTable& table, std::string_view path);

// Answers a request of the application origin. `path` is already
// percent-decoded ("/index.html", "/assets/x.js", "/some-route"). Looks up
// the path, then path + ".html", then path + "/index.html", then
// "/index.html", so that a reload on any route shows the start page.
// 404 only when even the start page is missing; 500 when a stored file is damaged.
ServedFile serve_builtin(const EmbeddedTable& table, std::string_view path);

}  // namespace tamarel
