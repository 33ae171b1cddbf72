#include "system_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace tamarel {

namespace {

bool word_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::vector<char*> argument_vector(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

bool address_allowed(std::string_view address) {
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F) return false;
    for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
        if (!address.starts_with(prefix)) continue;
        std::string_view rest = address.substr(prefix.size());
        return rest.size() >= 2 && word_character(rest.front());
    }
    return false;
}

Outcome start_program(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    auto argv = argument_vector(words);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return Outcome::failure("failed to start " + program + ": " + std::strerror(error));
    // The opener may live as long as the program it starts; wait for it
    // elsewhere so no zombie is left and this thread is not held up.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return Outcome::success();
}

Outcome open_address(const std::string& address) {
    if (!address_allowed(address))
        return Outcome::failure("the address " + address + " is not allowed to be opened");
    return start_program("xdg-open", {address});
}

Outcome relaunch_program() {
    std::string self = "/proc/self/exe";
    std::vector<std::string> words{self};
    char resolved[4096];
    ssize_t n = ::readlink(self.c_str(), resolved, sizeof resolved - 1);
    if (n > 0) words[0].assign(resolved, static_cast<std::size_t>(n));
    auto argv = argument_vector(words);
    pid_t pid = 0;
    // Started by its own path: a program started through /proc/self/exe is
    // listed by the system as "exe".
    int error = posix_spawn(&pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return Outcome::failure(std::string("failed to relaunch: ") + std::strerror(error));
    // Every change has already been written when the pages ask for this. Ending
    // at once, without running destructors, avoids waiting on worker threads
    // and windows that belong to the instance being replaced.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace tamarel
