#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tamarel::fuzz {

// A private working folder for one fuzzing process: the current directory and
// TMPDIR both point into it, so whatever a hostile input makes the code write
// (a relative file name, SQLite's side files, the import's temporary copy)
// lands there and nowhere else.
inline const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tamarel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::filesystem::current_path(pattern);
        ::setenv("TMPDIR", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace tamarel::fuzz
