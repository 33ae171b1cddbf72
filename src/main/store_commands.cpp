#include <memory>
#include <string>

#include "app_paths.h"
#include "command_table.h"
#include "sql_store.h"

namespace tamarel {

namespace {

std::string store_command(const char* name) { return std::string("plugin:sqlite-store|") + name; }

struct OpenArgs {
    std::string db_path;
    store::OpenOptions options;
    std::string options_error;  // a mistyped option: fail before opening anything
};

struct LoadArgs {
    store::OpenOptions options;
    std::string options_error;
};

struct PathArgs {
    std::string db_path;
};

struct StatementArgs {
    std::string db_path;
    std::string query;
    Json params;
};

struct BatchArgs {
    std::string db_path;
    Json queries;
};

struct PragmaArgs {
    std::string db_path;
    std::string key;
    Json value;
};

// `options` is required and must be an object; inside it only
// `disable_foreign_keys` is read (absent or null is false), others are ignored.
void read_options(ArgReader& reader, const char* command, store::OpenOptions& options,
                  std::string& error) {
    Json object = reader.object("options");
    ArgReader inner(object, store_command(command));
    options.disable_foreign_keys = inner.optional_boolean("disable_foreign_keys").value_or(false);
    if (inner.failed()) error = inner.error();
}

}  // namespace

void register_store_commands(Dispatcher& dispatcher) {
    // Owned by the command table: connections close when the dispatcher goes.
    auto sql = std::make_shared<store::SqlStore>();

    // Every bridge call runs on the one serial queue: first come, first served,
    // one statement or transaction at a time.
    constexpr RunMode mode = RunMode::serial;

    dispatcher.add<OpenArgs>(
        store_command("open"), mode,
        [](ArgReader& r) {
            OpenArgs a;
            a.db_path = r.text("dbPath");
            read_options(r, "open", a.options, a.options_error);
            return a;
        },
        [sql](const OpenArgs& a, const CallContext&) {
            if (!a.options_error.empty()) return Outcome::failure(a.options_error);
            return sql->open(a.db_path, a.options);
        });

    dispatcher.add<LoadArgs>(
        store_command("load"), mode,
        [](ArgReader& r) {
            LoadArgs a;
            read_options(r, "load", a.options, a.options_error);
            return a;
        },
        [sql](const LoadArgs& a, const CallContext&) {
            if (!a.options_error.empty()) return Outcome::failure(a.options_error);
            return sql->load(app_paths().data_dir, a.options);
        });

    dispatcher.add<PathArgs>(
        store_command("close"), mode, [](ArgReader& r) { return PathArgs{r.text("dbPath")}; },
        [sql](const PathArgs& a, const CallContext&) { return sql->close(a.db_path); });

    auto read_statement = [](ArgReader& r) {
        StatementArgs a;
        a.db_path = r.text("dbPath");
        a.query = r.text("query");
        a.params = r.array("params");
        return a;
    };
    dispatcher.add<StatementArgs>(store_command("execute"), mode, read_statement,
                                  [sql](const StatementArgs& a, const CallContext&) {
                                      return sql->execute(a.db_path, a.query, a.params);
                                  });
    dispatcher.add<StatementArgs>(store_command("select"), mode, read_statement,
                                  [sql](const StatementArgs& a, const CallContext&) {
                                      return sql->select(a.db_path, a.query, a.params);
                                  });

    dispatcher.add<BatchArgs>(
        store_command("batch"), mode,
        [](ArgReader& r) {
            BatchArgs a;
            a.db_path = r.text("dbPath");
            a.queries = r.array("queries");
            return a;
        },
        [sql](const BatchArgs& a, const CallContext&) { return sql->batch(a.db_path, a.queries); });

    dispatcher.add<PragmaArgs>(
        store_command("set_pragma"), mode,
        [](ArgReader& r) {
            PragmaArgs a;
            a.db_path = r.text("dbPath");
            a.key = r.text("key");
            a.value = r.any("value");
            return a;
        },
        [sql](const PragmaArgs& a, const CallContext&) {
            return sql->set_pragma(a.db_path, a.key, a.value);
        });
}

}  // namespace tamarel
