// The reference of the data-layer benchmarks: replays the statements the
// data layer sent through the bridge, recorded as a JSON array of
// {"query", "params", "select"}, with the SQLite C API in this process, on a
// copy of the database they were sent to. The connection is opened as the
// bridge opens it (default rollback journal and syncing, foreign keys off),
// so durability is the same; a multi-row call runs in one transaction, the
// statement prepared once, as the bridge runs it. Prints one JSON array: the
// milliseconds of each call.
//
//   sql_replay DATABASE CALLS.json
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::json;

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The bridge's value mapping: booleans as 1 and 0, arrays and objects as
// compact JSON text.
void bind_row(sqlite3* db, sqlite3_stmt* stmt, const Json& row) {
    int index = 0;
    for (const Json& v : row) {
        ++index;
        if (v.is_null()) {
            check(db, sqlite3_bind_null(stmt, index));
        } else if (v.is_boolean()) {
            check(db, sqlite3_bind_int64(stmt, index, v.get<bool>()));
        } else if (v.is_number_integer()) {
            check(db, sqlite3_bind_int64(stmt, index, v.get<std::int64_t>()));
        } else if (v.is_number()) {
            check(db, sqlite3_bind_double(stmt, index, v.get<double>()));
        } else {
            std::string text = v.is_string() ? v.get<std::string>() : v.dump();
            check(db, sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                                        SQLITE_TRANSIENT));
        }
    }
}

bool is_multi_row(const Json& params) {
    if (!params.is_array() || params.empty()) return false;
    for (const Json& row : params)
        if (!row.is_array()) return false;
    return true;
}

// Steps the statement to its end, reading every column of every row as the
// bridge must to answer them.
void step_all(sqlite3* db, sqlite3_stmt* stmt) {
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return;
        check(db, rc);
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) sqlite3_column_text(stmt, c);
        }
    }
}

void run(sqlite3* db, const Json& call) {
    const std::string query = call.at("query").get<std::string>();
    const Json& params = call.at("params");
    sqlite3_stmt* stmt = nullptr;
    check(db, sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr));
    try {
        if (is_multi_row(params) && !call.value("select", false)) {
            check(db, sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr));
            for (const Json& row : params) {
                bind_row(db, stmt, row);
                step_all(db, stmt);
                sqlite3_reset(stmt);
            }
            check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
        } else if (stmt) {
            bind_row(db, stmt, params);
            step_all(db, stmt);
        }
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    sqlite3_finalize(stmt);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sql_replay DATABASE CALLS.json\n");
        return 2;
    }
    sqlite3* db = nullptr;
    try {
        std::ifstream in(argv[2]);
        const Json calls = Json::parse(in);
        check(db, sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr));
        check(db, sqlite3_exec(db, "PRAGMA foreign_keys = 0", nullptr, nullptr, nullptr));
        Json times = Json::array();
        for (const Json& call : calls) {
            auto start = std::chrono::steady_clock::now();
            run(db, call);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::printf("%s\n", times.dump().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sql_replay: %s\n", e.what());
        sqlite3_close(db);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
