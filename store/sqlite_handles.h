#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "result.h"

namespace tamarel::store {

struct ConnectionCloser {
    // close_v2 never leaves a handle behind, even if a statement was somehow
    // left unfinalised; a failure here has nobody left to report to.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using ConnectionPtr = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The connection's last error message, copied before another call replaces it.
inline std::string last_error(sqlite3* db) { return sqlite3_errmsg(db); }

// Runs one statement that takes no parameters and whose rows, if any, are not
// wanted. Fails with SQLite's message.
Status run_plain(sqlite3* db, const char* sql);

// An explicit transaction that rolls back on destruction unless committed, so
// that every early return of a multi-row call leaves the connection clean.
class Transaction {
  public:
    explicit Transaction(sqlite3* db) : db_(db) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Status begin();
    Status commit();

  private:
    sqlite3* db_;
    bool began_ = false;
    bool committed_ = false;
};

}  // namespace tamarel::store
