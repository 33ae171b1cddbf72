#include "log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "app_paths.h"
#include "stdout_line.h"

namespace tamarel::log {

namespace {

std::mutex log_mutex;
std::FILE* log_file = nullptr;

const char* level_name(int level) {
    switch (level) {
        case trace:
            return "TRACE";
        case debug:
            return "DEBUG";
        case info:
            return "INFO";
        case warn:
            return "WARN";
        default:
            return "ERROR";
    }
}

// A record is one line: a line break inside a text would start what reads
// as a record of its own, so breaks are written as the two characters of
// their C escape.
std::string one_line(const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos) return text;
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace

bool start(const std::string& log_dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(log_dir, ec);
    const fs::path file = fs::path(log_dir) / (std::string(kAppName) + ".log");
    // Only one log file is kept: an oversized one is replaced by an empty one.
    auto size = fs::file_size(file, ec);
    if (!ec && size > kMaxLogBytes) fs::remove(file, ec);
    std::FILE* f = std::fopen(file.c_str(), "ae");
    std::lock_guard lock(log_mutex);
    if (log_file) std::fclose(log_file);
    log_file = f;
    return f != nullptr;
}

std::string format_line(long long unix_seconds, int level, const std::string& target,
                        const std::string& message) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return std::string(stamp) + "[" + level_name(level) + "][" + one_line(target) + "] " +
           one_line(message);
}

void write(int level, const std::string& target, const std::string& message) {
    std::string line = format_line(std::time(nullptr), level, target, message);
    std::lock_guard lock(log_mutex);
    write_stdout_line(line);
    if (log_file) {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), log_file);
        std::fflush(log_file);
    }
}

}  // namespace tamarel::log
