// A hostile picture chosen by the teacher: the input's first byte picks the
// file's extension, the rest is the file. The import reads its EXIF
// orientation, decodes it, turns and reduces it, and encodes the copy; any
// failure must be an error answer, never a crash, and a failed import must
// leave no copy behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "picture_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const fs::path folder = tamarel::fuzz::scratch_folder();
    if (size == 0) return 0;
    static const char* const extensions[] = {"jpg", "png", "JPEG", "Png"};
    const std::string extension = extensions[data[0] % std::size(extensions)];
    const fs::path src = folder / ("chosen." + extension);
    const fs::path dest = folder / ((data[0] & 0x10) ? "copy.png" : "copy.jpg");
    {
        std::ofstream out(src, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    tamarel::Outcome outcome = tamarel::copy_picture({src.string(), dest.string(), true});
    std::error_code ec;
    if (!outcome.ok() && fs::exists(dest, ec)) __builtin_trap();
    fs::remove(dest, ec);
    return 0;
}
