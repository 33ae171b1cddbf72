// The file services of the pages. A path argument is resolved against its
// base directory while the arguments are read, so each command gets an
// absolute path or never runs.
#include <string>

#include "command_table.h"
#include "file_services.h"
#include "path_services.h"

namespace tamarel {

namespace {

// `path` resolved against the base directory `base` (a number or absent).
std::string resolved(ArgReader& r, const std::string& path, std::optional<std::int64_t> base) {
    if (r.failed()) return {};
    Outcome outcome = resolve_against_base(path, base);
    if (!outcome.ok()) {
        r.refuse(outcome.error());
        return {};
    }
    return outcome.value().get<std::string>();
}

// `path` and the base directory of `options.dir`.
struct PathArgs {
    std::string path;
    static PathArgs read(ArgReader& r) {
        std::string path = r.path("path");
        auto base = r.optional_object("options").optional_integer("dir");
        return {resolved(r, path, base)};
    }
};

struct WriteArgs {
    std::string path;
    std::string bytes;
    static WriteArgs read(ArgReader& r) {
        WriteArgs a{PathArgs::read(r).path, {}};
        Json contents = r.array("contents");
        a.bytes.reserve(contents.size());
        for (const auto& byte : contents) {
            if (!byte.is_number_integer() || byte.get<long long>() < 0 ||
                byte.get<long long>() > 255) {
                r.fail("contents", "expected an array of bytes");
                break;
            }
            a.bytes.push_back(static_cast<char>(byte.get<int>()));
        }
        return a;
    }
};

struct CreateDirArgs {
    std::string path;
    bool recursive = false;
    static CreateDirArgs read(ArgReader& r) {
        std::string path = r.path("path");
        ArgReader options = r.optional_object("options");
        auto base = options.optional_integer("dir");
        bool recursive = options.optional_boolean("recursive").value_or(false);
        return {resolved(r, path, base), recursive};
    }
};

struct RenameArgs {
    std::string from;
    std::string to;
    static RenameArgs read(ArgReader& r) {
        std::string from = r.path("oldPath");
        std::string to = r.path("newPath");
        auto base = r.optional_object("options").optional_integer("dir");
        return {resolved(r, from, base), resolved(r, to, base)};
    }
};

}  // namespace

void register_file_commands(Dispatcher& d) {
    // Reading and writing whole files takes as long as the disk does, so it
    // runs off the window's thread; on the serial queue, because the order of
    // two writes of one file decides which content stays.
    d.add("readTextFile", RunMode::serial,
          [](const PathArgs& a) { return read_text_file(a.path); });
    d.add("writeFile", RunMode::serial,
          [](const WriteArgs& a) { return write_file(a.path, a.bytes); });
    d.add("createDir", RunMode::at_once,
          [](const CreateDirArgs& a) { return create_dir(a.path, a.recursive); });
    d.add("renameFile", RunMode::at_once,
          [](const RenameArgs& a) { return rename_file(a.from, a.to); });
    d.add("exists", RunMode::at_once, [](const PathArgs& a) { return path_exists(a.path); });
}

}  // namespace tamarel
