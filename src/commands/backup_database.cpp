#include "backup_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <set>
#include <vector>

#include "sqlite_handles.h"
#include "utf8.h"

namespace tamarel::backup {

namespace {

using store::ConnectionPtr;
using store::StatementPtr;

constexpr const char* kDamaged = "La base de données de la sauvegarde est endommagée.";
constexpr const char* kNotOurs = "Ce fichier n'est pas une sauvegarde de Tamarel.";
constexpr const char* kForeign =
    "La base de données de la sauvegarde contient des éléments inconnus.";
// A reader holding the source for longer than this is not waited for.
constexpr int kBusyMilliseconds = 10000;

Fault sqlite_fault(sqlite3* db, int code) {
    const int system_errno = db ? sqlite3_system_errno(db) : 0;
    std::string text = db ? store::last_error(db) : sqlite3_errstr(code);
    bool full = (code & 0xff) == SQLITE_FULL || is_disk_full(system_errno);
    return Fault{std::move(text), full};
}

// The first column of every row of `sql`; fails with SQLite's message.
Result<std::vector<std::string>> column(sqlite3* db, const char* sql) {
    using Texts = std::vector<std::string>;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return Result<Texts>::failure(store::last_error(db));
    StatementPtr statement(raw);
    Texts texts;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(raw, 0);
        texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    if (rc != SQLITE_DONE) return Result<Texts>::failure(store::last_error(db));
    return texts;
}

bool starts_with_word(const char* text, std::string_view word) {
    if (!text) return false;
    std::string_view sql(text);
    if (sql.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(sql[i])) != word[i]) return false;
    return true;
}

bool is_whole_number(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

struct Row {
    std::string type;
    std::string name;
    std::string table;
    std::optional<std::string> sql;
};

Result<std::vector<Row>> schema_objects(sqlite3* db) {
    using Rows = std::vector<Row>;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &raw,
                           nullptr) != SQLITE_OK)
        return Result<Rows>::failure(store::last_error(db));
    StatementPtr statement(raw);
    auto text = [raw](int column) {
        const unsigned char* value = sqlite3_column_text(raw, column);
        return value ? std::optional<std::string>(reinterpret_cast<const char*>(value))
                     : std::nullopt;
    };
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        rows.push_back({text(0).value_or(""), text(1).value_or(""), text(2).value_or(""), text(3)});
    if (rc != SQLITE_DONE) return Result<Rows>::failure(store::last_error(db));
    return rows;
}

}  // namespace

Result<ConnectionPtr> open_database(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    ConnectionPtr db(raw);
    if (rc != SQLITE_OK)
        return Result<ConnectionPtr>::failure(db ? store::last_error(db.get())
                                                 : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db.get(), 1);
    return db;
}

bool is_known_schema_object(std::string_view type, std::string_view name, std::string_view table,
                            const char* sql) {
    auto our_table = [](std::string_view name) {
        return std::any_of(kSchemaObjects.begin(), kSchemaObjects.end(),
                           [&](const auto& o) { return o.type == "table" && o.name == name; });
    };
    if (name.starts_with("sqlite_")) {
        // SQLite names these itself and refuses them in CREATE statements;
        // only a file written by hand holds one of another kind.
        if (type == "index")
            return name.starts_with("sqlite_autoindex_") && !sql && our_table(table);
        return type == "table" &&
               (name == "sqlite_sequence" || name == "sqlite_stat1" || name == "sqlite_stat4");
    }
    for (const SchemaObject& object : kSchemaObjects) {
        if (object.type != type || object.name != name || object.table != table) continue;
        // A virtual table of our name would run a module's code, not ours.
        return type != "table" || starts_with_word(sql, "CREATE TABLE");
    }
    return false;
}

Failed copy_database(const std::string& source, const std::string& destination) {
    auto from = open_database(source, SQLITE_OPEN_READONLY);
    if (!from.ok()) return Fault{from.error()};
    sqlite3_busy_timeout(from.value().get(), kBusyMilliseconds);
    auto to = open_database(destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!to.ok()) return Fault{to.error()};
    sqlite3* dest = to.value().get();
    // A copy that fails is thrown away whole: it needs no journal of its own,
    // which would be one more file left beside it by a crash.
    if (Status plain = store::run_plain(dest, "PRAGMA journal_mode=OFF"); !plain.ok())
        return Fault{plain.error()};

    sqlite3_backup* copy = sqlite3_backup_init(dest, "main", from.value().get(), "main");
    if (!copy) return sqlite_fault(dest, sqlite3_errcode(dest));
    // One step copies everything under one read transaction: a consistent
    // state even while another connection writes. The busy handler of the
    // source waits for a writer's commit; the retries cover the cases where
    // SQLite answers busy without calling it.
    int rc;
    for (int attempt = 0;; ++attempt) {
        rc = sqlite3_backup_step(copy, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt == 100) break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE) {
        // The error of a failed step is on the destination, or on the
        // source when reading it failed.
        int dest_code = sqlite3_errcode(dest);
        if (dest_code != SQLITE_OK) return sqlite_fault(dest, dest_code);
        return sqlite_fault(from.value().get(), rc);
    }
    int closed = sqlite3_close(to.value().release());
    if (closed != SQLITE_OK) return Fault{sqlite3_errstr(closed)};
    return std::nullopt;
}

Status check_database(const std::string& path) {
    auto opened = open_database(path, SQLITE_OPEN_READONLY);
    if (!opened.ok()) return Status::failure(kDamaged);
    sqlite3* db = opened.value().get();

    // A file that is not a database at all fails here too.
    auto integrity = column(db, "PRAGMA integrity_check");
    if (!integrity.ok() || integrity.value() != std::vector<std::string>{"ok"})
        return Status::failure(kDamaged);

    auto objects = schema_objects(db);
    if (!objects.ok()) return Status::failure(kDamaged);
    std::set<std::string> tables;
    for (const Row& row : objects.value()) {
        if (row.type == "table") tables.insert(row.name);
    }
    for (const SchemaObject& object : kSchemaObjects)
        if (object.type == "table" && !tables.count(std::string(object.name)))
            return Status::failure(kNotOurs);
    for (const Row& row : objects.value())
        if (!is_known_schema_object(row.type, row.name, row.table,
                                    row.sql ? row.sql->c_str() : nullptr))
            return Status::failure(kForeign);

    auto version = column(db, "SELECT value FROM settings WHERE id = 'version'");
    if (!version.ok()) return Status::failure(kDamaged);
    if (version.value().size() != 1) return Status::failure(kNotOurs);
    const std::string& found = version.value().front();
    const int number = is_whole_number(found) ? std::stoi(found) : -1;
    if (number < kOldestSchemaVersion || number > kSchemaVersion) {
        std::string shown = to_valid_utf8(found.substr(0, 20));
        return Status::failure(
            "La base de données de la sauvegarde vient d'une version inconnue de Tamarel "
            "(version " +
            shown + ").");
    }
    return Status::success();
}

}  // namespace tamarel::backup
