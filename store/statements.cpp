#include "statements.h"

#include <string_view>

#include "compact_json.h"
#include "sqlite_handles.h"
#include "value_mapping.h"

namespace tamarel::store {

namespace {

constexpr const char* kMultipleStatements = "Multiple statements provided";
constexpr const char* kReturnedResults = "Execute returned results - did you mean to call query?";

// True when `rest` holds nothing SQLite would run: blanks, comments, or
// empty statements made of a lone semicolon.
bool nothing_to_run(sqlite3* db, std::string_view rest) {
    while (!rest.empty()) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &raw, &tail);
        StatementPtr stmt(raw);
        if (rc != SQLITE_OK || stmt) return false;
        std::size_t used = tail ? static_cast<std::size_t>(tail - rest.data()) : rest.size();
        if (used == 0) return false;
        rest.remove_prefix(used);
    }
    return true;
}

// Prepares exactly one statement. `stmt` stays null for a text with nothing
// to run. A second statement is refused rather than silently dropped.
Status prepare_one(sqlite3* db, const std::string& query, StatementPtr& stmt) {
    // SQLite takes the length as an int; anything beyond its own limit is
    // refused with its own words before the cast could wrap.
    if (query.size() >= static_cast<std::size_t>(sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, -1)))
        return Status::failure(sqlite3_errstr(SQLITE_TOOBIG));
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, query.c_str(), static_cast<int>(query.size()) + 1, &raw, &tail);
    stmt.reset(raw);
    if (rc != SQLITE_OK) return Status::failure(last_error(db));
    std::size_t used = tail ? static_cast<std::size_t>(tail - query.c_str()) : query.size();
    if (used < query.size() && !nothing_to_run(db, std::string_view(query).substr(used))) {
        stmt.reset();
        return Status::failure(kMultipleStatements);
    }
    return Status::success();
}

// Prepares, binds and steps one statement that must not yield rows.
Status run_once(sqlite3* db, const std::string& query, const Json& params) {
    StatementPtr stmt;
    if (Status s = prepare_one(db, query, stmt); !s.ok()) return s;
    if (Status s = bind_params(db, stmt.get(), params); !s.ok()) return s;
    if (!stmt) return Status::success();
    // A writing statement with result columns (INSERT ... RETURNING) makes its
    // changes on the first step: refuse it before that step, so the caller is
    // never told "failed" about a row that was in fact written.
    if (sqlite3_column_count(stmt.get()) > 0 && !sqlite3_stmt_readonly(stmt.get()))
        return Status::failure(kReturnedResults);
    switch (sqlite3_step(stmt.get())) {
        case SQLITE_DONE:
            return Status::success();
        case SQLITE_ROW:
            return Status::failure(kReturnedResults);
        default:
            return Status::failure(last_error(db));
    }
}

Status multi_row_element(const Json& element, std::size_t position) {
    if (element.is_array()) return Status::success();
    return Status::failure("Multi-row parameters: element " + std::to_string(position) +
                           " is not an array of values");
}

// A statement's answer: true, or why it failed.
Outcome answer(const Status& status) {
    return status.ok() ? Outcome::success(true) : Outcome::failure(status.error());
}

bool valid_identifier(std::string_view name) {
    if (name.empty()) return false;
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!letter(name.front())) return false;
    for (char c : name)
        if (!letter(c) && !digit(c)) return false;
    return true;
}

// A pragma name, optionally preceded by a schema name: the only shapes the
// statement text may take from the caller.
bool valid_pragma_key(std::string_view key) {
    auto dot = key.find('.');
    if (dot == std::string_view::npos) return valid_identifier(key);
    return valid_identifier(key.substr(0, dot)) && valid_identifier(key.substr(dot + 1));
}

}  // namespace

Outcome execute(sqlite3* db, const std::string& query, const Json& params) {
    const bool multi_row = !params.empty() && params.front().is_array();
    if (!multi_row) return answer(run_once(db, query, params));

    Transaction transaction(db);
    if (Status s = transaction.begin(); !s.ok()) return answer(s);
    std::size_t position = 0;
    for (const Json& element : params) {
        if (Status s = multi_row_element(element, ++position); !s.ok()) return answer(s);
        if (Status s = run_once(db, query, element); !s.ok()) return answer(s);
    }
    return answer(transaction.commit());
}

Outcome select(sqlite3* db, const std::string& query, const Json& params) {
    StatementPtr stmt;
    if (Status s = prepare_one(db, query, stmt); !s.ok()) return answer(s);
    if (Status s = bind_params(db, stmt.get(), params); !s.ok()) return answer(s);
    Json rows = Json::array();
    if (!stmt) return Outcome::success(std::move(rows));

    const auto names = column_names(stmt.get());
    const auto sources = value_sources(names);
    for (;;) {
        int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return Outcome::failure(last_error(db));
        rows.push_back(read_row(stmt.get(), names, sources));
    }
    return Outcome::success(std::move(rows));
}

Outcome batch(sqlite3* db, const Json& queries) {
    // The whole list is checked first so that a malformed entry runs nothing.
    std::size_t position = 0;
    for (const Json& pair : queries) {
        ++position;
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_array())
            return Outcome::failure("Batch entry " + std::to_string(position) +
                                    " is not a pair of a statement text and a parameter array");
    }

    Transaction transaction(db);
    if (Status s = transaction.begin(); !s.ok()) return answer(s);
    for (const Json& pair : queries) {
        Status s = run_once(db, pair[0].get_ref<const std::string&>(), pair[1]);
        if (!s.ok()) return answer(s);
    }
    return answer(transaction.commit());
}

Outcome set_pragma(sqlite3* db, const std::string& key, const Json& value) {
    if (!valid_pragma_key(key)) return Outcome::failure("Invalid pragma name: " + key);
    return answer(run_once(db, "PRAGMA " + key + " = " + compact_json(value), Json::array()));
}

}  // namespace tamarel::store
