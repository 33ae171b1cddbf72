#include "sqlite_handles.h"

namespace tamarel::store {

Status run_plain(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return Status::success();
    std::string text = message ? message : last_error(db);
    sqlite3_free(message);
    return Status::failure(std::move(text));
}

Transaction::~Transaction() {
    // Only a transaction this object began is undone: a BEGIN that failed
    // because one was already open must not roll back someone else's work.
    // A failed COMMIT can leave the transaction open or already ended, hence
    // the autocommit check. A failing ROLLBACK cannot be answered any better.
    if (began_ && !committed_ && !sqlite3_get_autocommit(db_)) run_plain(db_, "ROLLBACK");
}

Status Transaction::begin() {
    Status status = run_plain(db_, "BEGIN DEFERRED");
    began_ = status.ok();
    return status;
}

Status Transaction::commit() {
    Status status = run_plain(db_, "COMMIT");
    committed_ = status.ok();
    return status;
}

}  // namespace tamarel::store
