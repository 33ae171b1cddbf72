#include "data_folder_move.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "file_io.h"

namespace tamarel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettings = "settings.json";
constexpr const char* kDatabase = "data.sqlite";
constexpr const char* kPictures = "pictures";

bool is_within(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec) return false;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a final separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// The target's entries are deleted before the source's are renamed over
// them. Whatever would make a rename fail for certain is checked first, so
// that a refused move leaves both folders as they were.
Status check_move(const fs::path& src, const fs::path& target) {
    // Deleting the target's pictures would delete the source itself, or
    // renaming the source's pictures would put a folder inside itself.
    if (is_within(src, target / kPictures) || is_within(target, src / kPictures))
        return Status::failure(system_error_text(EINVAL));
    for (const char* entry : {kSettings, kDatabase}) {
        struct stat info;
        if (::lstat((src / entry).c_str(), &info) != 0)
            return Status::failure(system_error_text(errno));
    }
    struct stat src_info;
    struct stat target_info;
    if (::stat(target.c_str(), &target_info) != 0) return Status::failure(system_error_text(errno));
    if (::stat(src.c_str(), &src_info) != 0) return Status::failure(system_error_text(errno));
    // A rename cannot cross file systems.
    if (src_info.st_dev != target_info.st_dev) return Status::failure(system_error_text(EXDEV));
    return Status::success();
}

Status rename_entry(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return Status::failure(system_error_text(errno));
    return Status::success();
}

}  // namespace

Outcome move_data(const MoveDataArgs& args) {
    const fs::path src(args.src_folder);
    const fs::path target(args.target_folder);

    // Moving a folder onto itself would delete its data and then find nothing to move.
    std::error_code ec;
    if (fs::equivalent(src, target, ec)) return Outcome::success(true);

    Status checked = check_move(src, target);
    if (!checked.ok()) return Outcome::failure(checked.error());

    fs::remove_all(target / kPictures, ec);
    fs::remove(target / kDatabase, ec);
    fs::remove(target / kSettings, ec);

    for (const char* entry : {kSettings, kDatabase}) {
        Status moved = rename_entry(src / entry, target / entry);
        if (!moved.ok()) return Outcome::failure(moved.error());
    }
    struct stat info;
    // A folder chosen before any picture was imported has none to move.
    if (::lstat((src / kPictures).c_str(), &info) == 0) {
        Status moved = rename_entry(src / kPictures, target / kPictures);
        if (!moved.ok()) return Outcome::failure(moved.error());
    }
    return Outcome::success(true);
}

MoveDataArgs MoveDataArgs::read(ArgReader& r) {
    return {r.absolute_path("srcFolder"), r.absolute_path("targetFolder")};
}

}  // namespace tamarel
