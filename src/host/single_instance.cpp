#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app_paths.h"

namespace tamarel {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kLockSuffix = ".lock";
constexpr const char* kSocketSuffix = ".socket";
// Far longer than an instance takes to end once it has started its successor.
constexpr milliseconds kSuccessorPatience{10000};
constexpr const char* kRequest = "present";
constexpr const char* kAnswer = "ok\n";
// A request is one short line; anything longer is not one of ours.
constexpr std::size_t kMaxRequest = 512;
constexpr milliseconds kRetryStep{50};

std::string errno_text(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Makes `dir` and its missing parents; those it makes are private to the user.
Status make_folder(const std::string& dir) {
    std::string partial;
    std::size_t from = 1;
    while (true) {
        std::size_t slash = dir.find('/', from);
        partial = dir.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return Status::failure(errno_text("cannot make " + partial, errno));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return Status::success();
}

Result<sockaddr_un> socket_address(const std::string& base) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = base + kSocketSuffix;
    if (path.size() >= sizeof address.sun_path)
        return Result<sockaddr_un>::failure("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// The process id the holder wrote into the lock file, or -1, which no
// parent has.
pid_t holder_of(int fd) {
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    char* end = nullptr;
    long pid = std::strtol(text, &end, 10);
    return end != text && pid > 1 ? static_cast<pid_t>(pid) : -1;
}

enum class Lock { taken_here, held_elsewhere, unsupported };

Lock try_lock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Lock::held_elsewhere;
        // A file system without locks (some network homes) must not keep
        // the teacher from starting the program at all.
        if (errno != EINTR) return Lock::unsupported;
    }
    return Lock::taken_here;
}

// Waits up to `timeout` for `fd` to be ready for `events`.
bool ready(int fd, short events, milliseconds timeout) {
    pollfd entry{fd, events, 0};
    const auto deadline = Clock::now() + timeout;
    while (true) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() < 0) return false;
        int n = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (n > 0) return (entry.revents & events) != 0;
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

std::string instance_base() {
    const std::string config_dir = app_paths().config_dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return config_dir + "/instance";
    // FNV-1a: a short name that stays the same from one build to the next,
    // so that a relaunch, and a start of another version, find the lock.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : config_dir) hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "instance-%016llx", static_cast<unsigned long long>(hash));
    return std::string(runtime) + "/" + kAppIdentifier + "/" + name;
}

SingleInstance::SingleInstance(std::string base) : base_(std::move(base)) {}

SingleInstance::~SingleInstance() {
    // The socket's name goes with its owner; the lock file stays, since
    // removing it would let a starter lock a new file while another still
    // holds the old one.
    if (socket_.get() >= 0) {
        auto address = socket_address(base_);
        if (address.ok()) ::unlink(address.value().sun_path);
    }
}

Result<SingleInstance::Claim> SingleInstance::claim(milliseconds patience) {
    using Answer = Result<Claim>;
    const std::string path = base_ + kLockSuffix;
    const std::string folder = base_.substr(0, base_.rfind('/'));
    if (Status made = make_folder(folder); !made.ok()) return Answer::failure(made.error());
    // Close-on-exec: a program started from here (the opener, a relaunch)
    // must not carry the lock on after this process has ended.
    FileHandle fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return Answer::failure(errno_text("cannot open " + path, errno));

    Lock lock = try_lock(fd.get());
    // Only the holder's own successor waits: it was started by the holder,
    // which ends right after starting it. When the holder has ended before
    // the parent could be compared, the lock is free again by then.
    if (lock == Lock::held_elsewhere && holder_of(fd.get()) == ::getppid()) {
        const auto deadline = Clock::now() + patience;
        while ((lock = try_lock(fd.get())) == Lock::held_elsewhere && Clock::now() < deadline)
            std::this_thread::sleep_for(kRetryStep);
    }
    if (lock == Lock::held_elsewhere) lock = try_lock(fd.get());
    if (lock == Lock::unsupported) return Answer::failure(errno_text("cannot lock " + path, errno));
    if (lock == Lock::held_elsewhere) return Claim::taken;

    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) != 0 ||
        ::pwrite(fd.get(), pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        return Answer::failure(errno_text("cannot write " + path, errno));
    lock_ = std::move(fd);
    return Claim::owned;
}

Result<SingleInstance::Claim> SingleInstance::claim_or_present(const std::string& startup_id,
                                                               milliseconds patience) {
    auto claimed = claim(kSuccessorPatience);
    const auto deadline = Clock::now() + patience;
    while (claimed.ok() && claimed.value() == Claim::taken) {
        if (ask_to_present(base_, startup_id, milliseconds(500)).ok()) return Claim::presented;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kRetryStep);
        claimed = claim(milliseconds(0));
    }
    return claimed;
}

Result<int> SingleInstance::listen() {
    if (lock_.get() < 0) return Result<int>::failure("the lock is not held");
    auto address = socket_address(base_);
    if (!address.ok()) return Result<int>::failure(address.error());
    FileHandle fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return Result<int>::failure(errno_text("socket", errno));
    // Whatever has the name was left by an owner that ended: the lock says
    // nobody else owns it now.
    ::unlink(address.value().sun_path);
    const auto* raw = reinterpret_cast<const sockaddr*>(&address.value());
    if (::bind(fd.get(), raw, sizeof(sockaddr_un)) != 0)
        return Result<int>::failure(errno_text("bind", errno));
    socket_ = std::move(fd);
    ::chmod(address.value().sun_path, 0600);
    if (::listen(socket_.get(), 8) != 0) return Result<int>::failure(errno_text("listen", errno));
    return socket_.get();
}

std::optional<std::string> SingleInstance::take_request() {
    if (socket_.get() < 0) return std::nullopt;
    FileHandle peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (peer.get() < 0) return std::nullopt;
    // Only the same user may ask; the socket's mode already says so, this
    // holds even when the folder's modes were loosened.
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        credentials.uid != ::getuid())
        return std::nullopt;

    // The requester writes its line at once; a peer that does not is not
    // waited for long, since this runs on the windows' thread.
    std::string line;
    char buffer[128];
    while (line.find('\n') == std::string::npos && line.size() < kMaxRequest) {
        if (!ready(peer.get(), POLLIN, milliseconds(200))) return std::nullopt;
        ssize_t n = ::recv(peer.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = line.find('\n');
    if (end == std::string::npos) return std::nullopt;
    line.resize(end);
    const std::string prefix = kRequest;
    if (line != prefix && !line.starts_with(prefix + " ")) return std::nullopt;
    ::send(peer.get(), kAnswer, std::strlen(kAnswer), MSG_NOSIGNAL | MSG_DONTWAIT);
    return line.size() > prefix.size() ? line.substr(prefix.size() + 1) : std::string();
}

Status ask_to_present(const std::string& base, const std::string& startup_id,
                      milliseconds answer_wait) {
    auto address = socket_address(base);
    if (!address.ok()) return Status::failure(address.error());
    std::string request = kRequest;
    // The id is one token of the desktop's; anything that would break the
    // line is left out rather than sent.
    if (!startup_id.empty() && startup_id.find_first_of("\n\r") == std::string::npos &&
        startup_id.size() < kMaxRequest - request.size() - 2)
        request += " " + startup_id;
    request += "\n";

    FileHandle fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return Status::failure(errno_text("socket", errno));
    const auto* raw = reinterpret_cast<const sockaddr*>(&address.value());
    if (::connect(fd.get(), raw, sizeof(sockaddr_un)) != 0)
        return Status::failure(errno_text("connect", errno));
    if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        return Status::failure(errno_text("send", errno));
    char answer[8] = {};
    if (!ready(fd.get(), POLLIN, answer_wait) ||
        ::recv(fd.get(), answer, sizeof answer - 1, 0) <= 0 || std::strcmp(answer, kAnswer) != 0)
        return Status::failure("the running instance did not answer");
    return Status::success();
}

}  // namespace tamarel
