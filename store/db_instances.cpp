#include "db_instances.h"

#include <cstdio>
#include <cstring>

namespace tamarel::store {

namespace {

// One write, so the line never splits around other output on the stream.
void debug_line(const std::string& text) {
    std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// Another connection to the file (another process reading it, a copy being
// taken) may hold its lock for a moment: a statement waits this long for it
// instead of failing at once with "database is locked".
constexpr int kBusyMilliseconds = 5000;

}  // namespace

std::string not_connected(const std::string& path) { return "Not connected to " + path; }

Outcome DbInstances::open(const std::string& path, const OpenOptions& options) {
    // SQLite reads the name up to its first NUL: such a text would open a
    // different file than the one it is registered under. An empty name opens
    // a private temporary database whose data vanishes with the connection,
    // which no caller means.
    if (path.empty() || path.find('\0') != std::string::npos)
        return Outcome::failure(sqlite3_errstr(SQLITE_CANTOPEN));

    // The registry lock serialises every use of a connection, so SQLite's own
    // per-connection mutex would only add cost.
    constexpr int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    ConnectionPtr connection(raw);
    if (rc != SQLITE_OK) return Outcome::failure(raw ? last_error(raw) : sqlite3_errstr(rc));
    sqlite3_busy_timeout(connection.get(), kBusyMilliseconds);

    // The system library ships with enforcement off; every connection starts
    // with it on, and only the option switches it off. A failure of either
    // statement leaves the connection usable, so it is not reported.
    run_plain(connection.get(), "PRAGMA foreign_keys = 1");
    if (options.disable_foreign_keys) run_plain(connection.get(), "PRAGMA foreign_keys = 0");

    ConnectionPtr older;
    {
        std::lock_guard lock(mutex_);
        auto& slot = connections_[path];
        older = std::move(slot);
        slot = std::move(connection);
    }
    // `older` is unreachable now and closes when it goes out of scope.
    return Outcome::success(true);
}

Outcome DbInstances::close(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = connections_.find(path);
    if (it == connections_.end()) return Outcome::failure(not_connected(path));
    sqlite3* raw = it->second.release();
    connections_.erase(it);
    int rc = sqlite3_close_v2(raw);
    debug_line("sqlite-store: close " + path + ": " + sqlite3_errstr(rc));
    return Outcome::success(true);
}

Outcome DbInstances::with_connection(const std::string& path,
                                     const std::function<Outcome(sqlite3*)>& work) {
    std::lock_guard lock(mutex_);
    auto it = connections_.find(path);
    if (it == connections_.end()) return Outcome::failure(not_connected(path));
    return work(it->second.get());
}

}  // namespace tamarel::store
