// The SQL store bridge's commands. Every call runs on the one serial queue:
// first come, first served, one statement or transaction at a time.
#include <memory>
#include <string>

#include "app_paths.h"
#include "command_table.h"
#include "sql_store.h"

namespace tamarel {

namespace {

// `options` is required and must be an object; inside it only
// `disable_foreign_keys` is read (absent or null is false), others are ignored.
store::OpenOptions read_options(ArgReader& r) {
    ArgReader options = r.object("options");
    return {options.optional_boolean("disable_foreign_keys").value_or(false)};
}

struct OpenArgs {
    std::string db_path;
    store::OpenOptions options;
    static OpenArgs read(ArgReader& r) { return {r.path("dbPath"), read_options(r)}; }
};

struct LoadArgs {
    store::OpenOptions options;
    static LoadArgs read(ArgReader& r) { return {read_options(r)}; }
};

struct PathArgs {
    std::string db_path;
    static PathArgs read(ArgReader& r) { return {r.path("dbPath")}; }
};

struct StatementArgs {
    std::string db_path;
    std::string query;
    Json params;
    static StatementArgs read(ArgReader& r) {
        return {r.path("dbPath"), r.text("query"), r.array("params")};
    }
};

struct BatchArgs {
    std::string db_path;
    Json queries;
    static BatchArgs read(ArgReader& r) { return {r.path("dbPath"), r.array("queries")}; }
};

struct PragmaArgs {
    std::string db_path;
    std::string key;
    Json value;
    static PragmaArgs read(ArgReader& r) {
        return {r.path("dbPath"), r.text("key"), r.any("value")};
    }
};

std::string store_command(const char* name) { return std::string("plugin:sqlite-store|") + name; }

}  // namespace

void register_store_commands(Dispatcher& d) {
    // Owned by the command table: connections close when the dispatcher goes.
    auto sql = std::make_shared<store::SqlStore>();
    constexpr RunMode serial = RunMode::serial;

    d.add(store_command("open"), serial,
          [sql](const OpenArgs& a) { return sql->open(a.db_path, a.options); });
    d.add(store_command("load"), serial,
          [sql](const LoadArgs& a) { return sql->load(app_paths().data_dir, a.options); });
    d.add(store_command("close"), serial,
          [sql](const PathArgs& a) { return sql->close(a.db_path); });
    d.add(store_command("execute"), serial,
          [sql](const StatementArgs& a) { return sql->execute(a.db_path, a.query, a.params); });
    d.add(store_command("select"), serial,
          [sql](const StatementArgs& a) { return sql->select(a.db_path, a.query, a.params); });
    d.add(store_command("batch"), serial,
          [sql](const BatchArgs& a) { return sql->batch(a.db_path, a.queries); });
    d.add(store_command("set_pragma"), serial,
          [sql](const PragmaArgs& a) { return sql->set_pragma(a.db_path, a.key, a.value); });
}

}  // namespace tamarel
