#include "pupil_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

#include "backup_database.h"
#include "backup_files.h"
#include "backup_restore.h"
#include "sqlite_handles.h"
#include "system_error.h"
#include "utf8.h"
#include "zip_writer.h"

namespace tamarel {

namespace fs = std::filesystem;
using namespace backup;
using store::ConnectionPtr;
using store::StatementPtr;

namespace {

constexpr const char* kNotOurs = "Ce fichier n'est pas un carnet d'élève de Tamarel.";
constexpr const char* kReadFailed = "La lecture du carnet de l'élève a échoué : ";
constexpr const char* kExportFailed = "L'export du carnet de l'élève a échoué : ";
constexpr const char* kSeveralChildren =
    "Ce fichier contient plusieurs enfants : ce n'est pas le carnet d'un seul élève.";
constexpr const char* kNoPupil = "Ce carnet ne contient aucun élève.";

const ArchiveLayout kPupilLayout{
    kPupilFileMarker,
    kPupilFileFormat,
    false,
    kNotOurs,
    "Le carnet de l'élève ne peut pas être lu : ",
    "Le carnet de l'élève est incomplet ou endommagé.",
    "Le carnet de l'élève est trop volumineux ou endommagé.",
    "Le carnet de l'élève contient un chemin interdit : ",
    "Le carnet de l'élève contient un nom de fichier illisible : ",
};

// The database check words its failures for a backup, the file it checks
// most often; the teacher importing a pupil reads them about his file.
std::string in_pupil_words(const std::string& text) {
    if (text == kBackupLayout.not_ours) return kNotOurs;
    std::string worded = text;
    const std::string backup = "de la sauvegarde";
    if (auto at = worded.find(backup); at != std::string::npos)
        worded.replace(at, backup.size(), "du carnet de l'élève");
    return worded;
}

Result<StatementPtr> prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return Result<StatementPtr>::failure(store::last_error(db));
    return StatementPtr(raw);
}

// Runs `sql` with `text` bound to ?1 when given; its rows, if any, are not wanted.
Status run(sqlite3* db, const char* sql, const std::string* text = nullptr) {
    auto statement = prepare(db, sql);
    if (!statement.ok()) return Status::failure(statement.error());
    sqlite3_stmt* s = statement.value().get();
    if (text) sqlite3_bind_text(s, 1, text->c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return Status::failure(store::last_error(db));
    return Status::success();
}

// The first column of every row of `sql`, as text; NULL gives no entry.
Result<std::vector<std::string>> texts(sqlite3* db, const char* sql,
                                       const std::string* text = nullptr) {
    using Texts = std::vector<std::string>;
    auto statement = prepare(db, sql);
    if (!statement.ok()) return Result<Texts>::failure(statement.error());
    sqlite3_stmt* s = statement.value().get();
    if (text) sqlite3_bind_text(s, 1, text->c_str(), -1, SQLITE_TRANSIENT);
    Texts found;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (const unsigned char* value = sqlite3_column_text(s, 0))
            found.emplace_back(reinterpret_cast<const char*>(value));
    }
    if (rc != SQLITE_DONE) return Result<Texts>::failure(store::last_error(db));
    return found;
}

// Every row of `sql` as an object of its columns, with the values SQLite
// holds: the shape the store's bridge gives the page for the same rows.
Result<Json> rows(sqlite3* db, const char* sql) {
    auto statement = prepare(db, sql);
    if (!statement.ok()) return Result<Json>::failure(statement.error());
    sqlite3_stmt* s = statement.value().get();
    Json found = Json::array();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Json row = Json::object();
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const std::string name = sqlite3_column_name(s, i);
            switch (sqlite3_column_type(s, i)) {
                case SQLITE_INTEGER:
                    row[name] = sqlite3_column_int64(s, i);
                    break;
                case SQLITE_FLOAT:
                    row[name] = sqlite3_column_double(s, i);
                    break;
                case SQLITE_TEXT:
                    row[name] =
                        to_valid_utf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                    break;
                default:
                    row[name] = nullptr;
            }
        }
        found.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) return Result<Json>::failure(store::last_error(db));
    return Result<Json>::success(std::move(found));
}

// The picture or sound note a row names, when it is one of the data
// folder's media files: "pictures/…" or "sons/…", plain components only. A
// row written by hand may name anything; nothing else is ever read or written.
bool is_media_path(std::string_view path) {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos || !is_valid_utf8(path) ||
        path.find('\\') != std::string_view::npos)
        return false;
    const std::string_view folder = path.substr(0, slash);
    if (std::none_of(std::begin(kMediaFolders), std::end(kMediaFolders),
                     [&](const char* media) { return folder == media; }))
        return false;
    for (std::size_t start = slash + 1;;) {
        const std::size_t next = path.find('/', start);
        const std::string_view part =
            path.substr(start, next == std::string_view::npos ? next : next - start);
        if (part.empty() || part == "." || part == ".." || is_temporary_name(std::string(part)))
            return false;
        if (next == std::string_view::npos) return true;
        start = next + 1;
    }
}

// The pictures and sound notes the rows of `db` name: portraits and results.
Result<std::set<std::string>> named_media(sqlite3* db) {
    using Paths = std::set<std::string>;
    auto found = texts(db,
                       "SELECT portrait FROM student UNION "
                       "SELECT json_extract(data, '$.picture') FROM student_skill "
                       "WHERE json_valid(data) AND json_type(data) = 'object' UNION "
                       "SELECT json_extract(data, '$.audio') FROM student_skill "
                       "WHERE json_valid(data) AND json_type(data) = 'object'");
    if (!found.ok()) return Result<Paths>::failure(found.error());
    Paths paths;
    for (const std::string& path : found.value())
        if (is_media_path(path)) paths.insert(path);
    return paths;
}

bool is_regular(const fs::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Outcome export_failure(const Fault& fault) {
    if (fault.disk_full)
        return Outcome::failure(
            "Espace disque insuffisant : le carnet de l'élève n'a pas été écrit.");
    return Outcome::failure(kExportFailed + fault.text);
}

// Leaves in the copy `path` the rows of the child of `student` only, and
// no trace of the others': the freed pages are dropped by VACUUM, which
// rewrites the file, so that another family's child never travels in the
// file of this one. Answers whether the pupil was found.
Result<bool> keep_only_child(const std::string& path, const std::string& student) {
    auto opened = open_database(path, SQLITE_OPEN_READWRITE);
    if (!opened.ok()) return Result<bool>::failure(opened.error());
    sqlite3* db = opened.value().get();
    // A copy that fails is thrown away whole: no journal beside it. The
    // deleted rows' bytes are overwritten, whatever SQLite's build default.
    if (Status plain = store::run_plain(db, "PRAGMA journal_mode=OFF; PRAGMA secure_delete=ON");
        !plain.ok())
        return Result<bool>::failure(plain.error());
    // A row without a child is a child of his own.
    auto child = texts(db, "SELECT IFNULL(child, id) FROM student WHERE id = ?1", &student);
    if (!child.ok()) return Result<bool>::failure(child.error());
    if (child.value().empty()) return false;
    const std::string& who = child.value().front();
    const char* pruning[] = {
        "DELETE FROM student WHERE IFNULL(child, id) <> ?1",
        "DELETE FROM student_skill WHERE student NOT IN (SELECT id FROM student)",
        "DELETE FROM classroom WHERE id NOT IN (SELECT classroom FROM student)",
        "DELETE FROM classroom_skill WHERE classroom NOT IN (SELECT id FROM classroom)",
        "DELETE FROM settings WHERE id <> 'version'",
    };
    for (const char* sql : pruning)
        if (Status done = run(db, sql, &who); !done.ok())
            return Result<bool>::failure(done.error());
    // The statistics of ANALYZE count the whole class's rows.
    auto stats = texts(db, "SELECT name FROM sqlite_schema WHERE name LIKE 'sqlite_stat%'");
    if (!stats.ok()) return Result<bool>::failure(stats.error());
    for (const std::string& table : stats.value())
        if (Status done = run(db, ("DELETE FROM \"" + table + "\"").c_str()); !done.ok())
            return Result<bool>::failure(done.error());
    if (Status done = store::run_plain(db, "VACUUM"); !done.ok())
        return Result<bool>::failure(done.error());
    return true;
}

// The checks a backup does not make: the rows are one child's, of this
// program's current schema (an export writes no other), each in a classroom
// of the file.
Status check_rows(sqlite3* db) {
    auto version = texts(db, "SELECT value FROM settings WHERE id = 'version'");
    if (!version.ok()) return Status::failure(kPupilLayout.damaged);
    if (version.value() != std::vector<std::string>{std::to_string(kSchemaVersion)})
        return Status::failure(kNotOurs);
    auto children = texts(db, "SELECT COUNT(DISTINCT IFNULL(child, id)) FROM student");
    auto strays = texts(db,
                        "SELECT COUNT(*) FROM student WHERE classroom NOT IN "
                        "(SELECT id FROM classroom)");
    if (!children.ok() || !strays.ok()) return Status::failure(kPupilLayout.damaged);
    if (children.value().front() == "0") return Status::failure(kNoPupil);
    if (children.value().front() != "1") return Status::failure(kSeveralChildren);
    if (strays.value().front() != "0") return Status::failure(kPupilLayout.damaged);
    return Status::success();
}

// Moves the media files the rows name from the staging folder into the data
// folder, each by a rename on the same file system. A file of the same path
// is the same picture or note (they are named by a random identifier when
// made, and never rewritten): it is kept. A named file the pupil's file does
// not hold is left out, as the exporting program had lost it.
Result<Json> move_media(const std::set<std::string>& named, const fs::path& staging,
                        const fs::path& folder) {
    Json moved = Json::array();
    for (const std::string& path : named) {
        const fs::path from = staging / path;
        const fs::path to = folder / path;
        if (!is_regular(from)) continue;
        struct stat info;
        if (::lstat(to.c_str(), &info) == 0) continue;
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        if (ec) return Result<Json>::failure(kReadFailed + system_error_text(ec.value()));
        if (std::rename(from.c_str(), to.c_str()) != 0)
            return Result<Json>::failure(kReadFailed + system_error_text(errno));
        moved.push_back(path);
    }
    for (const char* media : kMediaFolders) sync_folder((folder / media).string());
    return Result<Json>::success(std::move(moved));
}

}  // namespace

Outcome export_pupil_file(const ExportPupilFileArgs& args) {
    const fs::path folder(args.data_folder);
    const std::string database = (folder / kDatabase).string();
    struct stat info;
    if (::stat(database.c_str(), &info) != 0) return export_failure(Fault::from_errno(errno));
    std::error_code ec;
    if (fs::equivalent(args.destination, database, ec) ||
        fs::equivalent(args.destination, folder / kSettings, ec))
        return Outcome::failure(
            "Choisissez un autre emplacement : le carnet remplacerait les données de Tamarel.");

    // Both beside the destination, on the disk that must hold the file anyway.
    auto zip = TemporaryFile::beside(args.destination);
    if (!zip.ok()) return export_failure(Fault{zip.error()});
    auto copy = TemporaryFile::beside(args.destination);
    if (!copy.ok()) return export_failure(Fault{copy.error()});
    copy.value().close_descriptor();
    if (Failed failed = copy_database(database, copy.value().path()))
        return export_failure(*failed);
    auto kept = keep_only_child(copy.value().path(), args.student);
    if (!kept.ok()) return export_failure(Fault{kept.error()});
    if (!kept.value())
        return Outcome::failure("Cet élève n'existe plus : son carnet n'a pas été exporté.");

    std::vector<ZipSource> media;
    {
        auto opened = open_database(copy.value().path(), SQLITE_OPEN_READONLY);
        if (!opened.ok()) return export_failure(Fault{opened.error()});
        auto named = named_media(opened.value().get());
        if (!named.ok()) return export_failure(Fault{named.error()});
        for (const std::string& path : named.value()) {
            const fs::path source = folder / path;
            if (is_regular(source))
                media.push_back({path, source.string()});
            else
                write_diagnostic("export_pupil_file: " + to_valid_utf8(path) +
                                 " is named by the pupil's rows but is not in the data folder");
        }
    }

    ScopedUtf8Locale utf8;
    ZipWriter writer(zip.value().fd());
    if (Failed failed = writer.open()) return export_failure(*failed);
    if (Failed failed = writer.add_text(kPupilFileMarker, archive_marker_text(kPupilFileFormat)))
        return export_failure(*failed);
    if (Failed failed = writer.add_file({kDatabase, copy.value().path()}))
        return export_failure(*failed);
    for (const ZipSource& file : media)
        if (Failed failed = writer.add_file(file)) return export_failure(*failed);
    if (Failed failed = writer.close()) return export_failure(*failed);
    if (Failed failed = zip.value().commit_to(args.destination)) return export_failure(*failed);
    return Outcome::success(true);
}

Outcome read_pupil_file(const ReadPupilFileArgs& args) {
    // Inside the data folder when the media move in, so that each move is a
    // rename on one file system; a crash leaves it to the start-up sweep.
    const std::string prefix = args.data_folder
                                   ? (fs::path(*args.data_folder) / ".tamarel-import-").string()
                                   : temporary_folder() + "/tamarel-verification-";
    auto staging = WorkFolder::create(prefix);
    if (!staging.ok()) return Outcome::failure(kReadFailed + staging.error());
    const fs::path staged(staging.value().path());
    if (Status status = stage_archive(kPupilLayout, args.path, staged.string(), kReadFailed,
                                      args.data_folder.has_value());
        !status.ok())
        return Outcome::failure(status.error());
    const std::string database = (staged / kDatabase).string();
    if (Status checked = check_database(database); !checked.ok())
        return Outcome::failure(in_pupil_words(checked.error()));

    auto opened = open_database(database, SQLITE_OPEN_READONLY);
    if (!opened.ok()) return Outcome::failure(kPupilLayout.damaged);
    sqlite3* db = opened.value().get();
    if (Status checked = check_rows(db); !checked.ok()) return Outcome::failure(checked.error());

    Json answer = Json::object();
    const std::pair<const char*, const char*> tables[] = {
        {"classrooms", "SELECT * FROM classroom ORDER BY startYear, rowid"},
        {"classroomSkills", "SELECT * FROM classroom_skill ORDER BY rowid"},
        {"students", "SELECT * FROM student ORDER BY rowid"},
        {"studentSkills", "SELECT * FROM student_skill ORDER BY position, rowid"},
    };
    for (const auto& [key, sql] : tables) {
        auto found = rows(db, sql);
        if (!found.ok()) return Outcome::failure(kPupilLayout.damaged);
        answer[key] = std::move(found.value());
    }
    if (args.data_folder) {
        auto named = named_media(db);
        if (!named.ok()) return Outcome::failure(kPupilLayout.damaged);
        auto moved = move_media(named.value(), staged, *args.data_folder);
        if (!moved.ok()) return Outcome::failure(moved.error());
        answer["media"] = std::move(moved.value());
    }
    return Outcome::success(std::move(answer));
}

ExportPupilFileArgs ExportPupilFileArgs::read(ArgReader& r) {
    return {r.absolute_path("dataFolder"), r.text("student"), r.absolute_path("destination")};
}

ReadPupilFileArgs ReadPupilFileArgs::read(ArgReader& r) {
    ReadPupilFileArgs args{r.absolute_path("path"), std::nullopt};
    if (r.present("dataFolder")) args.data_folder = r.absolute_path("dataFolder");
    return args;
}

}  // namespace tamarel
