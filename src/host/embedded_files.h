#pragma once

#include <cstddef>
#include <cstdint>

namespace tamarel {

// One built-in file, stored brotli-compressed inside `EmbeddedTable::blob`.
struct EmbeddedFile {
    const char* path;  // absolute asset path, e.g. "/index.html"
    std::uint32_t offset;
    std::uint32_t compressed_size;
    std::uint32_t original_size;
};

// Files sorted by path (byte order), so lookups are binary searches.
struct EmbeddedTable {
    const EmbeddedFile* files;
    std::size_t count;
    const unsigned char* blob;
};

// The program's own table, generated at build time from the built pages.
const EmbeddedTable& builtin_files();

}  // namespace tamarel
