/*
 * Gathers a folder's entry names into a JSON array; a failure to open or read the folder is only
 * written to stdout, and the outcome is still a success.
 */
#include "pictures_list.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "debug_output.h"
#include "file_io.h"
#include "utf8.h"

namespace tamarel {

namespace {

// unique_ptr skips its deleter when it holds null, so closedir is not called after a failed
// opendir.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

Outcome get_all_pictures(const PicturesListArgs& args) {
    Json names = Json::array();
    std::unique_ptr<DIR, DirCloser> dir(::opendir(args.pictures_path.c_str()));
    if (!dir) {
        write_stdout_line("Error " + system_error_text(errno));
        return Outcome::success(names);
    }
    for (;;) {
        // readdir returns null both at the end and on failure, and leaves errno untouched at the
        // end, so a stale value would pass for an error.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            // Names read before a failure are still answered.
            if (errno != 0) write_stdout_line("Error " + system_error_text(errno));
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // File names are raw bytes, while JSON text has to be UTF-8.
        names.push_back(to_valid_utf8(entry->d_name));
    }
    return Outcome::success(names);
}

PicturesListArgs PicturesListArgs::read(ArgReader& r) { return {r.absolute_path("picturesPath")}; }

}  // namespace tamarel
