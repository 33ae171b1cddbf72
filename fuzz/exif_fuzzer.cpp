// The EXIF reader on hostile APP1 payloads and on whole JPEG files: the
// answer is an orientation from 0 to 8, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "exif_orientation.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file = tamarel::fuzz::scratch_folder() / "photo.jpg";
    int from_payload = tamarel::exif_orientation_from_app1(data, size);
    if (from_payload < 0 || from_payload > 8) __builtin_trap();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    int from_file = tamarel::read_exif_orientation(file.string());
    if (from_file < 0 || from_file > 8) __builtin_trap();
    return 0;
}
