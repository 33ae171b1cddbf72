#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outcome.h"

namespace tamarel {

// Base directories as the pages number them.
enum class BaseDirectory { home = 11, resource = 17, app_config = 21 };

// The absolute folder of a base directory number, without a final separator;
// nullopt for a number the program does not provide.
std::optional<std::string> base_directory_path(long long code);

// A path argument of the file services: a relative path is joined to the base
// directory when one is given, and refused without one; an absolute path is
// used unchanged.
// Answers the path as text or an error.
Outcome resolve_against_base(const std::string& path, std::optional<long long> base);

// `resolvePath`: the base directory joined with `path`; an empty path gives
// the directory followed by "/". Under the resource directory, ".." steps
// become "_up_" and a leading "/" becomes "_root_", so the result stays inside it.
Outcome resolve_path(const std::string& path, long long base);

// `join`: the parts with exactly one "/" between them, whatever separators
// the parts carry at their ends; empty parts are skipped.
std::string join_paths(const std::vector<std::string>& parts);

// `extname`: the extension of the last path component, without its point.
Outcome extension_name(const std::string& path);

}  // namespace tamarel
