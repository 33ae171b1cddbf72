// The bridge's cost on the program's heaviest write: creating a classroom of
// 30 pupils, i.e. one multi-row insert of the classroom's 182 skill rows and,
// per pupil, its row and one multi-row insert of its 182 copies. "ours" sends
// the calls one after another through tamarel-cmd (pipe, JSON, dispatcher,
// bridge); "reference" runs the same statements with the SQLite C API in this
// process. Both write real files with SQLite's default (full) syncing.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// These counts make 62 calls: the classroom, its skills, then two per pupil. They write 1 + 182 +
// 30 + 30 * 182 = 5673 rows.
constexpr int kPupils = 30;
constexpr int kSkillRows = 182;
constexpr int kRounds = 5;

// Both sides create these tables before their clock starts. A pupil's copies keep the ids of the
// classroom's skills, so student_skill needs the pupil in its primary key.
const char* const kSchema[] = {
    "CREATE TABLE settings (id VARCHAR(32) PRIMARY KEY, value TEXT)",
    "CREATE TABLE classroom (id VARCHAR(36) PRIMARY KEY, name VARCHAR(255) NOT NULL, startYear "
    "INTEGER NOT NULL, archived BOOLEAN NOT NULL)",
    "CREATE TABLE classroom_skill (id VARCHAR(36) PRIMARY KEY, classroom VARCHAR(36) NOT NULL, "
    "parent VARCHAR(36), title VARCHAR(255) NOT NULL, depth INTEGER NOT NULL, options TEXT)",
    "CREATE TABLE student (id VARCHAR(36) PRIMARY KEY, classroom VARCHAR(36) NOT NULL, name "
    "VARCHAR(255) NOT NULL, evaluation TEXT)",
    "CREATE TABLE student_skill (id VARCHAR(36) NOT NULL, student VARCHAR(36) NOT NULL, parent "
    "VARCHAR(36), title VARCHAR(255) NOT NULL, depth INTEGER NOT NULL, data TEXT, position "
    "INTEGER DEFAULT 0, PRIMARY KEY (student, id))",
};
const char kInsertClassroom[] = "INSERT INTO classroom VALUES (?1, ?2, ?3, ?4)";
const char kInsertClassroomSkill[] = "INSERT INTO classroom_skill VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
const char kInsertStudent[] = "INSERT INTO student VALUES (?1, ?2, ?3, ?4)";
// The subquery numbers rows across the whole table, not per pupil: the first pupil gets positions
// 0 to 181, the second starts at 182. No index covers position, so each insert scans the rows
// already there and the cost grows with the table.
const char kInsertStudentSkill[] =
    "INSERT INTO student_skill VALUES (?1, ?2, ?3, ?4, ?5, ?6, (SELECT IFNULL(MAX(position) + 1, "
    "0) FROM student_skill))";

// A statement and its rows of parameters (one row for a single-row call).
struct Call {
    // Not owned: it points at one of the constant statements above, which outlive every Call.
    const char* query;
    Json rows;
    bool multi_row;
};

// The kind keeps ids of different tables apart: uuid(3, 7) is
// 00000003-0000-4000-8000-000000000007. That is 36 characters, and the buffer has one more for the
// terminator.
std::string uuid(int kind, int n) {
    char text[37];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012d", kind, n);
    return text;
}

// The workload, as the data layer sends it.
std::vector<Call> classroom_creation() {
    const std::string classroom = uuid(1, 0);
    Json skills = Json::array();
    std::string domain, main;
    // 182 rows are six full domains of 29 (174 rows) and a seventh cut after its first main skill
    // and that skill's 6 children, so no group is left half filled. Slot 0 comes first and slot 1
    // second, so domain and main are set before a row names them as parent.
    for (int i = 0; static_cast<int>(skills.size()) < kSkillRows; ++i) {
        int slot = i % 29;  // a domain, then 4 main skills of 6 skills each
        std::string id = uuid(2, i);
        if (slot == 0) {
            skills.push_back({id, classroom, nullptr, "Domaine " + std::to_string(i), 0,
                              R"({"color":"#C40000","icon":"fa-solid fa-comment"})"});
            domain = id;
        } else if ((slot - 1) % 7 == 0) {
            skills.push_back(
                {id, classroom, domain, "Compétence " + std::to_string(i), 1, nullptr});
            main = id;
        } else {
            skills.push_back(
                {id, classroom, main, "Savoir-faire " + std::to_string(i), 2, nullptr});
        }
    }
    std::vector<Call> calls;
    calls.push_back(
        {kInsertClassroom, Json::array({classroom, "Moyenne section", 2024, false}), false});
    calls.push_back({kInsertClassroomSkill, skills, true});
    const std::string result = R"({"comment":"","obtainingMonth":"","picture":"","valid":false})";
    for (int p = 0; p < kPupils; ++p) {
        const std::string pupil = uuid(3, p);
        calls.push_back({kInsertStudent,
                         Json::array({pupil, classroom, "Élève " + std::to_string(p), ""}), false});
        Json copies = Json::array();
        for (const Json& s : skills) {
            // Only the skills at depth 2 carry a result; domains keep their options and main
            // skills their null. Json(result) wraps the text as a string and does not parse it, so
            // it is bound as text.
            Json data = s[4] == 2 ? Json(result) : s[5];
            copies.push_back({s[0], pupil, s[2], s[3], s[4], data});
        }
        calls.push_back({kInsertStudentSkill, copies, true});
    }
    return calls;
}

// tamarel-cmd as a child process spoken to over JSON lines.
class CommandRunner {
  public:
    // Two pipes carry the talk, one each way. The child puts its ends on standard input and output
    // before it becomes the binary; the parent wraps the other ends in stdio streams.
    explicit CommandRunner(const fs::path& binary) {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            // If the child kept the write end of its own input, it would never see that input end.
            close(to_child[1]);
            close(from_child[0]);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without running the exit handlers or
            // flushing the stdio buffers inherited from the parent.
            _exit(127);
        }
        // The parent must drop the child's ends, or reading from_child would not report end of
        // file once the child is gone.
        close(to_child[0]);
        close(from_child[1]);
        in_ = fdopen(to_child[1], "w");
        out_ = fdopen(from_child[0], "r");
    }
    ~CommandRunner() {
        // Closing the input first tells the child that no more calls come; waitpid then blocks
        // until it has exited and reaps it.
        std::fclose(in_);
        std::fclose(out_);
        waitpid(pid_, nullptr, 0);
    }

    // Sends one call and waits for its answer, as an awaiting page does.
    Json call(const std::string& cmd, const Json& args) {
        // dump() without indentation stays on one line and escapes newlines inside strings, so the
        // added newline is the only one and marks the end of the call.
        std::string line = Json{{"id", ++id_}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
        std::fwrite(line.data(), 1, line.size(), in_);
        // A stream on a pipe is fully buffered; without the flush the call could stay here while
        // both processes wait for each other.
        std::fflush(in_);
        std::string answer;
        for (;;) {
            answer.clear();
            // An int, so that EOF stays distinct from every byte value.
            int c;
            while ((c = std::fgetc(out_)) != EOF && c != '\n')
                answer.push_back(static_cast<char>(c));
            if (c == EOF) throw std::runtime_error("tamarel-cmd stopped");
            // Parsing without exceptions turns a line that is not JSON into a discarded value.
            // Such lines, and replies with another id, are skipped and the next line is read.
            Json reply = Json::parse(answer, nullptr, false);
            if (reply.is_object() && reply.value("id", -1) == id_) {
                if (reply.contains("error"))
                    throw std::runtime_error(reply["error"].get<std::string>());
                return reply["ok"];
            }
        }
    }

  private:
    pid_t pid_;
    FILE* in_;
    FILE* out_;
    int id_ = 0;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Answers the seconds spent on the workload alone; opening, creating the tables and closing stay
// outside the clock, as in direct(). Foreign keys are off on both sides so the inserts do the same
// work.
double through_bridge(CommandRunner& runner, const std::string& path,
                      const std::vector<Call>& calls) {
    runner.call("plugin:sqlite-store|open",
                {{"dbPath", path}, {"options", {{"disable_foreign_keys", true}}}});
    for (const char* sql : kSchema)
        runner.call("plugin:sqlite-store|execute",
                    {{"dbPath", path}, {"query", sql}, {"params", Json::array()}});
    auto start = std::chrono::steady_clock::now();
    for (const Call& c : calls)
        runner.call("plugin:sqlite-store|execute",
                    {{"dbPath", path}, {"query", c.query}, {"params", c.rows}});
    double elapsed = seconds_since(start);
    runner.call("plugin:sqlite-store|close", {{"dbPath", path}});
    return elapsed;
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// Binds a row's values to ?1, ?2 and so on, since SQLite counts parameters from 1. Numbers are
// taken as integers, which is all the workload holds, and anything left must be a string, or
// get_ref throws.
void bind_row(sqlite3* db, sqlite3_stmt* stmt, const Json& row) {
    int index = 0;
    for (const Json& v : row) {
        ++index;
        if (v.is_null())
            check(db, sqlite3_bind_null(stmt, index));
        else if (v.is_boolean())
            check(db, sqlite3_bind_int64(stmt, index, v.get<bool>()));
        else if (v.is_number())
            check(db, sqlite3_bind_int64(stmt, index, v.get<std::int64_t>()));
        else {
            const auto& text = v.get_ref<const std::string&>();
            check(db, sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                                        SQLITE_TRANSIENT));
        }
    }
}

// The natural direct use: one transaction per multi-row call, the statement
// prepared once and reset for each row.
double direct(const std::string& path, const std::vector<Call>& calls) {
    sqlite3* db = nullptr;
    check(db,
          sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    check(db, sqlite3_exec(db, "PRAGMA foreign_keys = 0", nullptr, nullptr, nullptr));
    for (const char* sql : kSchema) check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
    auto start = std::chrono::steady_clock::now();
    for (const Call& c : calls) {
        sqlite3_stmt* stmt = nullptr;
        check(db, sqlite3_prepare_v2(db, c.query, -1, &stmt, nullptr));
        // One transaction means one commit for 182 rows instead of one per row. Single-row calls
        // rely on autocommit, so each of the 62 calls ends in exactly one commit.
        if (c.multi_row) check(db, sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr));
        // Wraps a single row in an array, so the loop below handles both kinds of call.
        const Json single = Json::array({c.rows});
        for (const Json& row : c.multi_row ? c.rows : single) {
            bind_row(db, stmt, row);
            // One step completes an insert, as it returns no rows.
            check(db, sqlite3_step(stmt));
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            sqlite3_reset(stmt);
        }
        if (c.multi_row) check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
        sqlite3_finalize(stmt);
    }
    double elapsed = seconds_since(start);
    sqlite3_close(db);
    return elapsed;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path binary = self.parent_path().parent_path() / "tamarel-cmd";
    std::string pattern = (fs::temp_directory_path() / "tamarel-bench-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so dir can only be taken from it afterwards.
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    // The runner gets a home of its own, as in the tests.
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);

    const auto calls = classroom_creation();
    std::vector<double> ours, reference;
    try {
        // Started after the environment is set, because the child inherits it. The runner lives
        // inside the try block, so on success and on failure the child has been waited for before
        // the folder is removed.
        CommandRunner runner(binary);
        for (int round = 0; round < kRounds; ++round) {
            // Alternate which goes first so disk caches favour neither.
            auto a = (dir / ("bridge" + std::to_string(round) + ".sqlite")).string();
            // Each round gets new database files, as creating the tables again in an old one would
            // fail.
            auto b = (dir / ("direct" + std::to_string(round) + ".sqlite")).string();
            if (round % 2 == 0) {
                ours.push_back(through_bridge(runner, a, calls));
                reference.push_back(direct(b, calls));
            } else {
                reference.push_back(direct(b, calls));
                ours.push_back(through_bridge(runner, a, calls));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_bridge: %s\n", e.what());
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    // Seconds become milliseconds; a ratio above 1 means the bridge took longer than the direct
    // calls.
    double x = median(ours) * 1000, y = median(reference) * 1000;
    std::printf(
        "store_bridge (30-pupil classroom, %d statements): ours %.1f ms, reference %.1f ms, ratio "
        "%.2f\n",
        static_cast<int>(calls.size()), x, y, x / y);
    return 0;
}
