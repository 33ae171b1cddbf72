// The bridge as a page reaches it: one call's JSON text, read by the call
// parser, then run by the store's statement commands on an in-memory
// database. The parameter mapping (values of every JSON type, nested arrays
// and objects, the single-row and multi-row forms, batches) sees whatever the
// input holds; the database path is always the fuzzer's own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "call_text.h"
#include "fuzz_support.h"
#include "sql_store.h"

namespace {

using tamarel::Json;

constexpr const char* kDb = ":memory:";

// Statements an input may name by number; short texts of its own are run as
// they are. Longer ones are not: a recursive query of a few dozen characters
// can run for ever, which says nothing about the bridge.
const char* const kQueries[] = {
    "INSERT INTO t VALUES (?1, ?2, ?3)",
    "SELECT * FROM t WHERE a = ?1 OR b = ?2",
    "SELECT a, b AS A, c, a FROM t",
    "SELECT ?1, ?2, ?3, ?4",
    "UPDATE t SET c = ?1 WHERE a = ?2",
    "DELETE FROM t WHERE a = ?1",
    "SELECT json_extract(?1, '$.a'), typeof(?2), length(?3)",
    "INSERT INTO t VALUES (1, 2, 3); SELECT 1",
    "SELECT 1.5, 1e308 * 10, NULL, x'00ff', 'é'",
};
constexpr std::size_t kMaxOwnQuery = 48;

tamarel::store::SqlStore& store() {
    static tamarel::store::SqlStore* s = [] {
        tamarel::fuzz::scratch_folder();
        auto* made = new tamarel::store::SqlStore;
        made->open(kDb, {true});
        made->execute(kDb, "CREATE TABLE IF NOT EXISTS t (a, b, c)", Json::array());
        return made;
    }();
    return *s;
}

bool usable_query(Json& args) {
    auto it = args.find("query");
    if (it == args.end()) return false;
    if (it->is_number_unsigned()) {
        *it = kQueries[it->get<std::uint64_t>() % std::size(kQueries)];
        return true;
    }
    return it->is_string() && it->get<std::string>().size() <= kMaxOwnQuery;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tamarel::store::SqlStore& sql = store();
    tamarel::CallText call =
        tamarel::parse_call(std::string(reinterpret_cast<const char*>(data), size));
    if (!call.ok()) return 0;
    Json& args = call.args;
    const Json params = args.contains("params") ? args["params"] : Json::array();
    const std::string& cmd = call.cmd;
    if (cmd == "execute" && usable_query(args) && params.is_array()) {
        sql.execute(kDb, args["query"].get<std::string>(), params);
    } else if (cmd == "select" && usable_query(args) && params.is_array()) {
        sql.select(kDb, args["query"].get<std::string>(), params);
    } else if (cmd == "batch" && args.contains("queries") && args["queries"].is_array()) {
        // Each pair's statement is read like a single call's.
        Json queries = args["queries"];
        for (auto& pair : queries) {
            if (!pair.is_array() || pair.empty()) continue;
            Json holder = {{"query", pair[0]}};
            if (!usable_query(holder)) return 0;
            pair[0] = holder["query"];
        }
        sql.batch(kDb, queries);
    } else if (cmd == "set_pragma" && args.contains("value")) {
        // Keys are the program's own; values come from the page.
        static const char* const keys[] = {"user_version", "foreign_keys", "cache_size"};
        std::size_t pick = args.value("key", Json()).is_number_unsigned()
                               ? args["key"].get<std::uint64_t>() % std::size(keys)
                               : 0;
        sql.set_pragma(kDb, keys[pick], args["value"]);
    }
    // Whatever happened, the connection still answers and holds no transaction.
    tamarel::Outcome alive = sql.select(kDb, "SELECT count(*) AS n FROM t", Json::array());
    if (!alive.ok()) __builtin_trap();
    if (!sql.execute(kDb, "BEGIN", Json::array()).ok()) __builtin_trap();
    sql.execute(kDb, "ROLLBACK", Json::array());
    // Keep the table small, so that later inputs stay fast.
    sql.execute(kDb, "DELETE FROM t WHERE rowid > 64", Json::array());
    return 0;
}
