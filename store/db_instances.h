#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "outcome.h"
#include "sqlite_handles.h"

namespace tamarel::store {

struct OpenOptions {
    bool disable_foreign_keys = false;
};

// One open connection per database path text, compared byte for byte: two
// texts naming one file are two connections. One lock guards the map and is
// held by every user of a connection for its whole statement or transaction,
// so exactly one statement runs at a time across all databases.
class DbInstances {
  public:
    DbInstances() = default;
    DbInstances(const DbInstances&) = delete;
    DbInstances& operator=(const DbInstances&) = delete;

    // Opens a new connection and registers it under `path`, replacing (and
    // closing) an older one. On failure the registry is unchanged.
    Outcome open(const std::string& path, const OpenOptions& options);

    // Removes and closes the connection of `path`.
    Outcome close(const std::string& path);

    // Runs `work` on the connection of `path` with the lock held throughout.
    Outcome with_connection(const std::string& path, const std::function<Outcome(sqlite3*)>& work);

  private:
    std::mutex mutex_;
    std::map<std::string, ConnectionPtr> connections_;
};

std::string not_connected(const std::string& path);

}  // namespace tamarel::store
