/*
 * Passes each call on to the registry of open connections, where the statement functions run
 * inside with_connection and so under its lock. A database must first be opened through open or
 * load, and later calls must name it by exactly the same path text. For load, that text is its
 * answer.
 */
#include "sql_store.h"

#include <filesystem>
#include <system_error>

#include "statements.h"

namespace tamarel::store {

Outcome SqlStore::open(const std::string& db_path, const OpenOptions& options) {
    return instances_.open(db_path, options);
}

Outcome SqlStore::load(const std::string& data_dir, const OpenOptions& options) {
    if (data_dir.empty()) return Outcome::failure("The application data directory is unknown");
    // With an error_code a failure becomes an answer instead of an exception. A directory that
    // already exists is not an error.
    std::error_code error;
    std::filesystem::create_directories(data_dir, error);
    if (error) return Outcome::failure(error.message());
    std::string db_path = (std::filesystem::path(data_dir) / "store.sqlite").string();
    Outcome opened = instances_.open(db_path, options);
    if (!opened.ok()) return opened;
    return Outcome::success(db_path);
}

Outcome SqlStore::close(const std::string& db_path) { return instances_.close(db_path); }

Outcome SqlStore::execute(const std::string& db_path, const std::string& query,
                          const Json& params) {
    // The `store::` prefix is needed: inside the class, plain `execute` would find this method and
    // not the statement function.
    return instances_.with_connection(
        db_path, [&](sqlite3* db) { return store::execute(db, query, params); });
}

Outcome SqlStore::select(const std::string& db_path, const std::string& query, const Json& params) {
    return instances_.with_connection(
        db_path, [&](sqlite3* db) { return store::select(db, query, params); });
}

Outcome SqlStore::batch(const std::string& db_path, const Json& queries) {
    return instances_.with_connection(db_path,
                                      [&](sqlite3* db) { return store::batch(db, queries); });
}

Outcome SqlStore::set_pragma(const std::string& db_path, const std::string& key,
                             const Json& value) {
    return instances_.with_connection(
        db_path, [&](sqlite3* db) { return store::set_pragma(db, key, value); });
}

}  // namespace tamarel::store
