// The path helpers of the pages.
#include <string>
#include <vector>

#include "command_table.h"
#include "path_services.h"

namespace tamarel {

namespace {

struct ResolveArgs {
    std::string path;
    std::int64_t directory = 0;
    // Braces evaluate from left to right, so "path" is read before "directory".
    static ResolveArgs read(ArgReader& r) { return {r.text("path"), r.integer("directory")}; }
};

struct JoinArgs {
    std::vector<std::string> paths;
    static JoinArgs read(ArgReader& r) { return {r.text_array("paths")}; }
};

struct ExtnameArgs {
    std::string path;
    static ExtnameArgs read(ArgReader& r) { return {r.text("path")}; }
};

}  // namespace

// The results of resolve_path and extension_name are handed on as they come, while the joined path
// is wrapped in a success: once its arguments are read, "join" has no failure of its own to
// answer.
void register_path_commands(Dispatcher& d) {
    d.add("resolvePath", RunMode::at_once,
          [](const ResolveArgs& a) { return resolve_path(a.path, a.directory); });
    d.add("join", RunMode::at_once,
          [](const JoinArgs& a) { return Outcome::success(join_paths(a.paths)); });
    d.add("extname", RunMode::at_once, [](const ExtnameArgs& a) { return extension_name(a.path); });
}

}  // namespace tamarel
