// A morning's photos sorted at once: 100 phone photos of 12 megapixels, half
// of them stored sideways with EXIF orientation 6, all with a capture date.
//
// "ours" is one `tamarel-cmd` process given the calls the sorting screen
// makes: the folder listed (`list_photos`), the data folder's pictures
// hashed (`known_picture_hashes`), a thumbnail, date and hashes for every
// photo (`photo_thumbnail`), then every photo imported at 827 pixels
// (`import_photo`), the photo calls two at a time as the program runs them.
// The reference is `vipsthumbnail` over the same 100 files one after the
// other, once for the thumbnails and once for the 827-pixel pictures, both
// upright and without metadata. The two alternate in each round so both see
// the same machine load; medians are compared.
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

namespace {

using namespace tamarel;
using namespace tamarel::bench;
namespace fs = std::filesystem;

constexpr int kPhotos = 100;
// Photos that differ in their bytes but cost the same to decode: a few
// pictures, each file made unique by a comment segment.
constexpr int kDistinctPictures = 4;

int rounds() {
    const char* runs = std::getenv("BENCH_RUNS");
    const int n = runs ? std::atoi(runs) : 0;
    return n > 0 ? n : 3;
}

// Smooth shapes with fine grain, as large and as slow to entropy-decode as a
// real 12-megapixel photo (about 3.5 MB at quality 92).
Picture synthetic_photo(Size size, int seed) {
    Picture p = Picture::blank(size, 3);
    unsigned state = 12345u + static_cast<unsigned>(seed);
    for (int y = 0; y < size.height; ++y) {
        const double fy = static_cast<double>(y) / size.height;
        for (int x = 0; x < size.width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = static_cast<int>(state % 17) - 8;
            const double fx = static_cast<double>(x) / size.width;
            const double v = 128 + 60 * std::sin(fx * (23 + seed) + std::sin(fy * 7) * 3) +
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

void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, unsigned v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// An APP1 segment as a phone writes it: the orientation in IFD0 and the
// capture date in the EXIF directory.
std::vector<std::uint8_t> exif_segment(int orientation, const std::string& date) {
    std::vector<std::uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    put32(b, 8);
    put16(b, 2);
    put16(b, 0x0112), put16(b, 3), put32(b, 1), put16(b, orientation), put16(b, 0);
    put16(b, 0x8769), put16(b, 4), put32(b, 1), put32(b, 38);
    put32(b, 0);
    put16(b, 1);
    put16(b, 0x9003), put16(b, 2), put32(b, 20), put32(b, 56);
    put32(b, 0);
    for (char c : date) b.push_back(static_cast<std::uint8_t>(c));
    b.resize(6 + 56 + 20, 0);
    const unsigned length = static_cast<unsigned>(b.size() + 2);
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length & 0xFF)};
    segment.insert(segment.end(), b.begin(), b.end());
    return segment;
}

std::vector<std::uint8_t> comment_segment(const std::string& text) {
    const unsigned length = static_cast<unsigned>(text.size() + 2);
    std::vector<std::uint8_t> segment = {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length & 0xFF)};
    segment.insert(segment.end(), text.begin(), text.end());
    return segment;
}

std::string dest_name(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "00000000-0000-4000-8000-%012d.jpg", i);
    return name;
}

// Every call answered, none with an error or a photo's problem.
void check_answers(const std::string& path, int expected) {
    std::ifstream in(path);
    std::string line;
    int answers = 0;
    while (std::getline(in, line)) {
        ++answers;
        if (line.find("\"error\"") != std::string::npos ||
            line.find("\"problem\"") != std::string::npos)
            throw std::runtime_error("tamarel-cmd answered " + line.substr(0, 300));
    }
    if (answers != expected)
        throw std::runtime_error("tamarel-cmd answered " + std::to_string(answers) + " calls of " +
                                 std::to_string(expected));
}

}  // namespace

int main() {
    try {
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const std::string runner = (self.parent_path().parent_path() / "tamarel-cmd").string();
        if (!fs::exists(runner)) throw std::runtime_error("tamarel-cmd not built at " + runner);
        const std::optional<std::string> vips = find_program("vipsthumbnail");

        const fs::path work =
            fs::temp_directory_path() / ("tamarel-bench-bulk-" + std::to_string(::getpid()));
        const fs::path photos = work / "DCIM" / "100ANDRO";
        const fs::path data = work / "data";
        fs::create_directories(photos);
        fs::create_directories(work / "home");
        fs::create_directories(work / "vips");
        ::setenv("HOME", (work / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (work / "home" / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (work / "home" / "data").c_str(), 1);
        ::setenv("TMPDIR", work.c_str(), 1);

        std::vector<std::vector<std::uint8_t>> pictures;
        for (int i = 0; i < kDistinctPictures; ++i)
            pictures.push_back(encode_to_memory(synthetic_photo({4000, 3000}, i), 92));
        std::vector<std::string> paths;
        for (int i = 0; i < kPhotos; ++i) {
            std::vector<std::uint8_t> bytes = pictures[i % kDistinctPictures];
            char date[32];
            std::snprintf(date, sizeof date, "2025:%02d:%02d 09:%02d:00", i % 2 ? 10 : 3,
                          1 + i % 28, i % 60);
            auto segment = exif_segment(i % 2 ? 6 : 1, date);
            const auto comment = comment_segment("photo " + std::to_string(i));
            segment.insert(segment.end(), comment.begin(), comment.end());
            bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            paths.push_back((photos / name).string());
            write_file(paths.back(), bytes);
        }

        const std::string calls = (work / "calls.json").string();
        {
            std::ofstream out(calls);
            int id = 0;
            out << R"({"id":)" << ++id << R"(,"cmd":"list_photos","args":{"paths":[")"
                << (work / "DCIM").string() << "\"]}}\n";
            out << R"({"id":)" << ++id << R"(,"cmd":"known_picture_hashes","args":{"dataFolder":")"
                << data.string() << "\"}}\n";
            for (const std::string& path : paths)
                out << R"({"id":)" << ++id << R"(,"cmd":"photo_thumbnail","args":{"path":")" << path
                    << "\"}}\n";
            for (int i = 0; i < kPhotos; ++i)
                out << R"({"id":)" << ++id << R"(,"cmd":"import_photo","args":{"src":")" << paths[i]
                    << R"(","dest":")" << (data / "pictures" / dest_name(i)).string()
                    << R"(","resize":true}})"
                    << "\n";
        }
        const std::string answers = (work / "answers.json").string();

        std::vector<std::string> thumbs_argv = {
            vips ? *vips : "", "--size", "320x320", "-o",
            (work / "vips" / "%s-thumb.jpg[Q=70,strip]").string()};
        std::vector<std::string> imports_argv = {vips ? *vips : "", "--size", "827x", "-o",
                                                 (work / "vips" / "%s.jpg[Q=75,strip]").string()};
        thumbs_argv.insert(thumbs_argv.end(), paths.begin(), paths.end());
        imports_argv.insert(imports_argv.end(), paths.begin(), paths.end());

        std::vector<double> ours, reference;
        for (int round = 0; round < rounds(); ++round) {
            fs::remove_all(data);
            fs::create_directories(data / "pictures");
            ours.push_back(run_process({runner}, calls, answers));
            check_answers(answers, 2 + 2 * kPhotos);
            if (vips) {
                reference.push_back(run_process(thumbs_argv, "/dev/null", "/dev/null") +
                                    run_process(imports_argv, "/dev/null", "/dev/null"));
            }
        }
        if (!(jpeg_size((data / "pictures" / dest_name(0)).string()) == Size{827, 620}) ||
            !(jpeg_size((data / "pictures" / dest_name(1)).string()) == Size{465, 620}))
            throw std::runtime_error("our imports have the wrong size");

        const double ours_ms = median(ours);
        if (vips) {
            if (jpeg_size((work / "vips" / "IMG_0000.jpg").string()).width != 827)
                throw std::runtime_error("vipsthumbnail made another size");
            const double vips_ms = median(reference);
            std::printf(
                "bulk_import: ours %.1f ms, reference %.1f ms, ratio %.2f (%d photos of 12 MP to "
                "thumbnails then 827-px pictures; one tamarel-cmd against vipsthumbnail over the "
                "files one after the other)\n",
                ours_ms, vips_ms, ours_ms / vips_ms, kPhotos);
        } else {
            std::printf(
                "bulk_import: ours %.1f ms; vipsthumbnail not found (Debian package "
                "libvips-tools), comparison skipped\n",
                ours_ms);
        }
        fs::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bulk_import: %s\n", e.what());
        return 1;
    }
    return 0;
}
