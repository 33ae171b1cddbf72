/*
 * Carries a picture benchmark from made-up pixels to a checked result: a picture becomes JPEG
 * bytes, the bytes a file, a timed child process works on it, and the size of the JPEG it leaves
 * is read back. The functions share no state. Encoding, process and decoding failures throw
 * std::runtime_error, while a program not found is an empty optional.
 */
#pragma once

// What the picture benchmarks share: photos written to disk, a program run
// and timed, a printed picture's size read back, a median of runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture.h"
#include "picture_codec.h"

extern char** environ;

namespace tamarel::bench {

// Sorts its own copy and takes the upper middle: 7 values give index 3, 4 values give index 2. It
// needs at least one value.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline std::vector<std::uint8_t> encode_to_memory(const Picture& picture, int quality) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&data, &size);
    Status status = encode_jpeg(picture, memory, quality);
    // Closing flushes the stream and settles data and size, so both are read only afterwards. The
    // buffer belongs to the caller and is freed before a failed status can throw.
    std::fclose(memory);
    std::vector<std::uint8_t> bytes(data, data + size);
    std::free(data);
    if (!status.ok()) throw std::runtime_error(status.error());
    return bytes;
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs a program to its end with standard input and output redirected to
// files; answers the wall time in milliseconds.
inline double run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::string& output) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A child killed by a signal counts as failed too, so its time is not returned.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed");
    return ms;
}

inline Size jpeg_size(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("no output at " + path);
    Size full;
    // The callback keeps the full size it is handed and asks for 1x1, as the pixels are not
    // needed.
    auto decoded = decode_jpeg(file, [&full](Size s) {
        full = s;
        return Size{1, 1};
    });
    std::fclose(file);
    if (!decoded.ok()) throw std::runtime_error(decoded.error());
    return full;
}

inline std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    std::size_t start = 0;
    // The <= gives an empty last entry its turn: "/bin:" is tried as "/bin", then as "", which
    // leaves the bare name, looked up in the current directory.
    while (start <= rest.size()) {
        std::size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        const std::filesystem::path candidate =
            std::filesystem::path(rest.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace tamarel::bench
