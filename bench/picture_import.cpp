// Picture import of phone photos: a 12-megapixel landscape photo and the
// same photo stored sideways with EXIF orientation 6.
//
// "ours" runs one `tamarel-cmd` process per photo with one `copy_picture`
// call, as the program does it (temporary copy, EXIF read, scaled decode,
// triangle resampling, turn, JPEG at quality 75, staged write). The
// reference runs one `vipsthumbnail` process per photo producing the same
// size at quality 75, turned upright and without metadata. The two
// alternate in each round so both see the same machine load; medians are
// compared. A second comparison, inside this process, sets our import
// against a plain full-size decode followed by the same resampler and
// encoder, which is what the scaled decode saves.
#include "picture_import.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "picture.h"
#include "picture_codec.h"
#include "triangle_resampler.h"

namespace {

using namespace tamarel;
using namespace tamarel::bench;
namespace fs = std::filesystem;

constexpr int kRounds = 7;

struct Photo {
    std::string label;
    std::string path;
    Rotation rotation;
    Size expected;
};

// Smooth shapes with fine grain, so that the file is as large and as slow to
// entropy-decode as a real 12-megapixel photo (about 3.5 MB at quality 92).
Picture synthetic_photo(Size size) {
    Picture p = Picture::blank(size, 3);
    unsigned state = 12345;
    for (int y = 0; y < size.height; ++y) {
        const double fy = static_cast<double>(y) / size.height;
        for (int x = 0; x < size.width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = static_cast<int>(state % 17) - 8;
            const double fx = static_cast<double>(x) / size.width;
            const double v = 128 + 60 * std::sin(fx * 23 + std::sin(fy * 7) * 3) +
                             40 * std::cos(fy * 31 + fx * 5);
            for (int c = 0; c < 3; ++c) {
                const int value = static_cast<int>(v * (0.7 + 0.15 * c) + grain +
                                                   30 * std::sin((x ^ y) * 0.01 * (c + 1)));
                p.row(y)[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            }
        }
    }
    return p;
}

// An APP1 segment with a little-endian EXIF structure holding only the orientation.
std::vector<std::uint8_t> orientation_segment(int orientation) {
    const std::uint8_t o = static_cast<std::uint8_t>(orientation);
    return {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
            1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, o,   0,   0,  0, 0, 0, 0, 0};
}

// The import without the scaled decode: the whole photo in memory, then the
// same resampler, turn and encoder.
void import_from_full_decode(const Photo& photo, const std::string& dest) {
    std::FILE* file = std::fopen(photo.path.c_str(), "rb");
    auto decoded = decode_jpeg(file, [](Size full) { return full; });
    std::fclose(file);
    if (!decoded.ok()) throw std::runtime_error(decoded.error());
    const Picture& full = decoded.value().picture;
    const Size target = rotated_size(import_size(full.size, photo.rotation), photo.rotation);
    const Picture upright = rotate_picture(resample_triangle(full, target), photo.rotation);
    std::FILE* out = std::fopen(dest.c_str(), "wb");
    Status written = encode_jpeg(upright, out);
    std::fclose(out);
    if (!written.ok()) throw std::runtime_error(written.error());
}

void print_line(const std::string& name, double ours, double reference, const std::string& note) {
    std::printf("%s: ours %.1f ms, reference %.1f ms, ratio %.2f%s\n", name.c_str(), ours,
                reference, ours / reference, note.c_str());
}

}  // namespace

int main() {
    try {
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const std::string runner = (self.parent_path().parent_path() / "tamarel-cmd").string();
        if (!fs::exists(runner)) throw std::runtime_error("tamarel-cmd not built at " + runner);
        const std::optional<std::string> vips = find_program("vipsthumbnail");

        const fs::path work =
            fs::temp_directory_path() / ("tamarel-bench-" + std::to_string(::getpid()));
        fs::create_directories(work / "home");
        // The runner gets a home of its own, like every test run.
        ::setenv("HOME", (work / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (work / "home" / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (work / "home" / "data").c_str(), 1);
        ::setenv("TMPDIR", work.c_str(), 1);

        const std::vector<std::uint8_t> landscape =
            encode_to_memory(synthetic_photo({4000, 3000}), 92);
        std::vector<std::uint8_t> sideways = landscape;
        const auto segment = orientation_segment(6);
        sideways.insert(sideways.begin() + 2, segment.begin(), segment.end());
        const std::vector<Photo> photos = {
            {"4000x3000", (work / "landscape.jpg").string(), Rotation::none, {827, 620}},
            {"12 MP, orientation 6",
             (work / "sideways.jpg").string(),
             Rotation::clockwise,
             {465, 620}},
        };
        write_file(photos[0].path, landscape);
        write_file(photos[1].path, sideways);

        double total_ours = 0, total_vips = 0;
        for (const Photo& photo : photos) {
            const std::string dest = (work / "ours.jpg").string();
            const std::string call = (work / "call.json").string();
            std::ofstream(call) << R"({"id":1,"cmd":"copy_picture","args":{"src":")" << photo.path
                                << R"(","dest":")" << dest << R"(","resize":true}})"
                                << "\n";
            const std::string answer = (work / "answer.json").string();
            const std::string vips_out = (work / "vips.jpg").string();
            const std::string size = std::to_string(photo.expected.width) + "x" +
                                     std::to_string(photo.expected.height) + "!";

            std::vector<double> ours, reference;
            for (int round = 0; round < kRounds; ++round) {
                ours.push_back(run_process({runner}, call, answer));
                if (vips) {
                    reference.push_back(run_process(
                        {*vips, photo.path, "--size", size, "-o", vips_out + "[Q=75,strip]"},
                        "/dev/null", "/dev/null"));
                }
            }
            std::ifstream in(answer);
            std::string line;
            std::getline(in, line);
            if (line.find("\"ok\":true") == std::string::npos)
                throw std::runtime_error("copy_picture answered " + line);
            if (!(jpeg_size(dest) == photo.expected))
                throw std::runtime_error("our import of " + photo.label + " has the wrong size");
            const double ours_ms = median(ours);
            total_ours += ours_ms;
            if (vips) {
                if (!(jpeg_size(vips_out) == photo.expected))
                    throw std::runtime_error("vipsthumbnail made another size for " + photo.label);
                const double vips_ms = median(reference);
                total_vips += vips_ms;
                print_line("picture_import " + photo.label + " (tamarel-cmd vs vipsthumbnail)",
                           ours_ms, vips_ms, "");
            }
        }
        if (vips) {
            print_line("picture_import", total_ours, total_vips,
                       " (both photos, one process per photo, vipsthumbnail as reference)");
        } else {
            std::printf(
                "picture_import: vipsthumbnail not found (Debian package libvips-tools); "
                "process comparison skipped\n");
        }

        // Inside this process: scaled decode against full decode.
        double scaled_total = 0, full_total = 0;
        for (const Photo& photo : photos) {
            std::vector<double> scaled, full;
            for (int round = 0; round < kRounds; ++round) {
                auto start = std::chrono::steady_clock::now();
                Outcome outcome = copy_picture({photo.path, (work / "scaled.jpg").string(), true});
                scaled.push_back(std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
                if (!outcome.ok()) throw std::runtime_error(outcome.error());
                start = std::chrono::steady_clock::now();
                import_from_full_decode(photo, (work / "full.jpg").string());
                full.push_back(std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
            }
            scaled_total += median(scaled);
            full_total += median(full);
        }
        print_line("picture_import_in_process", scaled_total, full_total,
                   " (both photos; reference decodes at full size, same resampler and encoder)");
        fs::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picture_import: %s\n", e.what());
        return 1;
    }
    return 0;
}
