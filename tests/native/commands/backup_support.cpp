/*
 * Builds the databases, data folders and zip archives that backup tests start from, and reads them
 * back for comparison. The helpers pass data through files on disk and keep no state between
 * calls, each opening and closing its own SQLite or libarchive handle. The two zip editors instead
 * change bytes held in memory: a test can read an archive with text_of, edit the string and put it
 * back with write_text. A fixture that cannot be opened for building throws std::runtime_error,
 * while query_column and text_of answer with a value the test can compare.
 */
#include "backup_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "backup_files.h"

namespace tamarel::testing {

namespace fs = std::filesystem;

namespace {

// Runs the statements of `sql` in order and stops at the first that fails; the exception carries
// the SQL beside SQLite's message.
void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before sqlite3_free releases the buffer, since the exception needs the text
        // afterwards.
        std::string text = message ? message : "?";
        sqlite3_free(message);
        throw std::runtime_error(text + " in " + sql);
    }
}

}  // namespace

// `path` must not hold these tables yet: CREATE TABLE without IF NOT EXISTS fails on a second
// call. `version` is pasted into the SQL unquoted, so it has to be a valid literal: "1" gives
// VALUES ('version', 1).
void make_tamarel_database(const std::string& path, int classrooms, const std::string& version) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open " + path);
    exec(db,
         "CREATE TABLE settings (id VARCHAR(32) PRIMARY KEY, value TEXT);"
         "CREATE TABLE classroom (id VARCHAR(36) PRIMARY KEY, name VARCHAR(255) NOT NULL,"
         " startYear INTEGER NOT NULL, archived BOOLEAN NOT NULL);"
         "CREATE TABLE classroom_skill (id VARCHAR(36) PRIMARY KEY, classroom VARCHAR(36) NOT "
         "NULL, parent VARCHAR(36), title VARCHAR(255) NOT NULL, depth INTEGER NOT NULL, options "
         "TEXT);"
         "CREATE TABLE student (id VARCHAR(36) PRIMARY KEY, classroom VARCHAR(36) NOT NULL,"
         " name VARCHAR(255) NOT NULL, evaluation TEXT);"
         "CREATE TABLE student_skill (id VARCHAR(36) NOT NULL, student VARCHAR(36) NOT NULL,"
         " parent VARCHAR(36), title VARCHAR(255) NOT NULL, depth INTEGER NOT NULL, data TEXT,"
         " position INTEGER DEFAULT 0, PRIMARY KEY (student, id));");
    // The transaction opened here stays open across the following calls on the same connection, so
    // the rows reach the disk together at COMMIT instead of one by one.
    exec(db, "BEGIN; INSERT INTO settings VALUES ('version', " + version + ")");
    for (int i = 1; i <= classrooms; ++i)
        exec(db, "INSERT INTO classroom VALUES ('c" + std::to_string(i) + "', 'Classe " +
                     std::to_string(i) + "', 2026, 0)");
    exec(db, "COMMIT");
    sqlite3_close(db);
}

void run_sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open " + path);
    exec(db, sql);
    sqlite3_close(db);
}

// A statement that cannot be prepared gives one "error: ..." value instead of an exception, so
// that a test comparing rows shows SQLite's reason in its failure.
std::vector<std::string> query_column(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // Read-only, so that looking at a missing database does not create an empty one.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> values;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The pointer is good only until the next step, hence the copy. An SQL null becomes
            // the text "NULL", which a stored string 'NULL' would equal.
            const unsigned char* text = sqlite3_column_text(statement, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
    } else {
        values.push_back(std::string("error: ") + sqlite3_errmsg(db));
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

// The database gets the default two classrooms and version "1". The sub-folder and the accented
// name make a backup carry nested and non-ASCII paths.
void make_data_folder(const fs::path& folder) {
    fs::create_directories(folder / "pictures" / "anciennes");
    make_tamarel_database(folder / "data.sqlite");
    write_text(folder / "settings.json", R"({"schoolName":"École des Lilas"})");
    write_text(folder / "pictures" / "4c1d0b9e-photo.jpg", std::string(3000, 'j'));
    write_text(folder / "pictures" / "anciennes" / "été.png", "png bytes");
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(folder).string();
        // Asked before is_directory, which follows links: a link to a folder would otherwise be
        // recorded as a folder, and a link to a file as that file's bytes.
        if (it->is_symlink())
            files[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            files[name] = "folder";
        else
            files[name] = text_of(it->path());
    }
    return files;
}

// Entries go in as given and in order, with no check here of their names, so a test can write an
// archive the program has to refuse.
void write_zip(const std::string& path, const std::vector<ZipEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.c_str());
        switch (e.type) {
            case ZipEntry::Type::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                // Set before the header is written, because libarchive drops data beyond the
                // declared size.
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
                break;
            case ZipEntry::Type::directory:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case ZipEntry::Type::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.content.c_str());
                break;
        }
        archive_entry_set_perm(entry, e.type == ZipEntry::Type::directory ? 0755 : 0644);
        if (archive_write_header(a, entry) != ARCHIVE_OK)
            throw std::runtime_error(archive_error_string(a));
        // Only a file has data after its header; a link's target already went into the entry.
        if (e.type == ZipEntry::Type::file && !e.content.empty())
            archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the central directory, without which the zip is not whole.
    archive_write_close(a);
    archive_write_free(a);
}

// Only names and contents come back: `type` keeps its default, file, even for a folder or a link.
std::vector<ZipEntry> read_zip(const std::string& path) {
    // libarchive converts entry names through the current locale, so this is held for the whole
    // reading.
    backup::ScopedUtf8Locale utf8;
    std::vector<ZipEntry> entries;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, path.c_str(), 1 << 16) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    archive_entry* entry = nullptr;
    // ARCHIVE_EOF is 1 and would pass the second test, hence the first. A warning (-20) still
    // delivers an entry; a failure (-25) or a fatal error (-30) ends the loop with the entries
    // read so far.
    for (int rc; (rc = archive_read_next_header(a, &entry)) != ARCHIVE_EOF && rc >= ARCHIVE_WARN;) {
        ZipEntry e{archive_entry_pathname_utf8(entry), {}};
        char buffer[4096];
        la_ssize_t n;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
            e.content.append(buffer, static_cast<std::size_t>(n));
        entries.push_back(std::move(e));
    }
    archive_read_free(a);
    return entries;
}

namespace {

// Zip numbers are little-endian: bytes 34 12 give 0x1234. The casts keep a byte above 7F from
// being sign-extended. The caller makes sure that `at + 1` is inside the string.
std::uint16_t u16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Calls `edit` with the offset of each header of `name`: the local one
// (signature PK\3\4, name at 30) and the central one (PK\1\2, name at 46).
void for_each_header(std::string& zip, const std::string& name,
                     const std::function<void(std::size_t at, bool central)>& edit) {
    int found = 0;
    for (const bool central : {false, true}) {
        const std::string signature = central ? std::string("PK\1\2") : std::string("PK\3\4");
        const std::size_t name_length_at = central ? 28 : 26;
        const std::size_t name_at = central ? 46 : 30;
        for (std::size_t at = zip.find(signature); at != std::string::npos;
             at = zip.find(signature, at + 4)) {
            // A signature can also turn up inside an entry's data, so the name's length and bytes
            // must match too. The bound comes first, as u16 checks none.
            if (at + name_at > zip.size() || u16(zip, at + name_length_at) != name.size() ||
                zip.compare(at + name_at, name.size(), name) != 0)
                continue;
            // An edit must keep the string's length, or later offsets, and those stored in the
            // archive, would no longer fit.
            edit(at, central);
            ++found;
        }
    }
    if (found != 2) throw std::runtime_error("no pair of headers for " + name);
}

}  // namespace

void declare_size(std::string& zip, const std::string& name, std::uint32_t size) {
    for_each_header(zip, name, [&](std::size_t at, bool central) {
        // Both headers lie alike: libarchive refuses a pair that disagree.
        // A local header whose sizes follow the data may hold zeros, left so.
        const std::size_t size_at = at + (central ? 24 : 22);
        const bool zeros = zip.compare(size_at, 4, std::string(4, '\0')) == 0;
        // The central field is written even when it holds zero, as for an empty file.
        if (central || !zeros) put_u32(zip, size_at, size);
    });
}

// Equal lengths let the name be replaced in place, leaving the length fields and offsets true.
void rename_entry(std::string& zip, const std::string& name, const std::string& raw_name) {
    if (raw_name.size() != name.size()) throw std::runtime_error("names of different lengths");
    for_each_header(zip, name, [&](std::size_t at, bool central) {
        const std::size_t flags_at = at + (central ? 8 : 6);
        if (u16(zip, flags_at) & 0x800) throw std::runtime_error(name + " is flagged UTF-8");
        zip.replace(at + (central ? 46 : 30), name.size(), raw_name);
    });
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent folder must exist, since ofstream creates none; the open then fails and this throws.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tamarel::testing
