#pragma once

#include <cstdint>
#include <string>

#include "outcome.h"

namespace tamarel {

// The file services of the pages. Paths are absolute (the commands resolve
// base directories first); every path the user can reach is allowed.
// Each answers a JSON value or the system's error text.

// The largest file read whole as text: the program's own text files (the
// configuration, the settings, an older version's data) are far smaller.
inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{64} << 20;

// The whole file as text; invalid UTF-8 sequences become U+FFFD. Only a
// regular file of at most kMaxTextFileBytes is read.
Outcome read_text_file(const std::string& path);

// Creates or replaces the file with exactly `bytes`. The bytes go to a
// temporary file in the same folder which is then renamed over the target,
// so a failure never leaves a half-written file. Fails when the folder does
// not exist, and when the target exists but is not a regular file.
Outcome write_file(const std::string& path, const std::string& bytes);

// Creates the directory (with every missing parent when `recursive`); an
// existing directory is no failure.
Outcome create_dir(const std::string& path, bool recursive);

Outcome rename_file(const std::string& old_path, const std::string& new_path);

// True when the path names an existing file, directory or other entry.
Outcome path_exists(const std::string& path);

}  // namespace tamarel
