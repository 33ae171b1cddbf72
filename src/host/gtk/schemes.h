#pragma once

#include <webkit2/webkit2.h>

namespace tamarel {

struct EmbeddedTable;

inline constexpr const char* kAppScheme = "tamarel";
inline constexpr const char* kAppOrigin = "tamarel://localhost";
inline constexpr const char* kAssetScheme = "asset";

// Serves the built-in files under the application's origin and local files
// under `asset`, for every view of `context`.
void register_schemes(WebKitWebContext* context, const EmbeddedTable& files);

}  // namespace tamarel
