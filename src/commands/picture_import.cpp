#include "picture_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string_view>

#include "debug_output.h"
#include "exif_orientation.h"
#include "file_io.h"
#include "picture.h"
#include "picture_codec.h"
#include "utf8.h"

namespace tamarel {

namespace {

Outcome fail(const std::string& description) { return Outcome::failure("Error " + description); }

std::string unknown_format_text(const std::string& path) {
    const auto extension = path_extension(path);
    if (!extension)
        return "Le nom « " + to_valid_utf8(path) +
               " » n'a pas d'extension qui indique un format d'image";
    return "L'extension « " + to_valid_utf8(*extension) +
           " » n'est pas reconnue comme un format d'image";
}

Status copy_keeping_permissions(const std::string& src, const std::string& dest) {
    auto source = open_regular_file(src, kMaxPictureBytes);
    if (!source.ok()) return Status::failure(source.error());
    struct stat info;
    if (::fstat(source.value().get(), &info) != 0) return Status::failure(system_error_text(errno));

    auto staged = StagedFile::create(dest);
    if (!staged.ok()) return Status::failure(staged.error());
    Status copied = copy_contents(source.value().get(), staged.value().fd());
    if (!copied.ok()) return copied;
    // The read, write and execute bits only: set-user-id and the like are
    // not handed to a copy.
    Status permissions = staged.value().set_permissions(info.st_mode & 0777);
    if (!permissions.ok()) return permissions;
    return staged.value().commit();
}

// Copies the opened source to the temporary copy and opens that copy for decoding.
Result<FileStream> make_temporary_copy(const FileHandle& source, const std::string& extension) {
    const std::string path = temporary_copy_path(extension);
    // A fixed name in a shared folder: whatever is there (another user's
    // file, a link planted to make us overwrite something) is removed, never
    // followed or written through; when it cannot be removed the open fails.
    ::unlink(path.c_str());
    FileHandle copy(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy.get() < 0) return Result<FileStream>::failure(system_error_text(errno));
    Status copied = copy_contents(source.get(), copy.get());
    if (!copied.ok()) return Result<FileStream>::failure(copied.error());
    // Decoding reads this very descriptor, not the name, which someone could
    // have replaced in the meantime.
    if (::lseek(copy.get(), 0, SEEK_SET) != 0)
        return Result<FileStream>::failure(system_error_text(errno));
    std::FILE* stream = ::fdopen(copy.get(), "rb");
    if (!stream) return Result<FileStream>::failure(system_error_text(errno));
    copy.release();
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    return FileStream(stream);
}

Outcome import_picture(const CopyPictureArgs& args, const std::string& extension) {
    // Opened first: the orientation is read by name, and only once the name
    // is known to be a regular file, which cannot block the reader.
    auto source = open_regular_file(args.src, kMaxPictureBytes);
    if (!source.ok()) return fail(source.error());
    const auto source_format = picture_format_for_extension(extension);
    const int orientation =
        source_format == PictureFormat::jpeg ? read_exif_orientation(args.src) : 0;
    const Rotation rotation = rotation_for_orientation(orientation);

    auto copy = make_temporary_copy(source.value(), extension);
    if (!copy.ok()) return fail(copy.error());
    if (!source_format) return fail(unknown_format_text(args.src));
    const auto dest_extension = path_extension(args.dest);
    const auto dest_format =
        dest_extension ? picture_format_for_extension(*dest_extension) : std::nullopt;
    if (!dest_format) return fail(unknown_format_text(args.dest));

    // The decoder works before the turn: ask it for the turned size turned back.
    const SizePlan plan = [rotation](Size full) {
        return rotated_size(import_size(full, rotation), rotation);
    };
    auto decoded = decode_picture(*source_format, copy.value().get(), plan);
    if (!decoded.ok()) return fail(decoded.error());
    const Picture upright = rotate_picture(std::move(decoded.value().picture), rotation);

    auto staged = StagedFile::create(args.dest);
    if (!staged.ok()) return fail(staged.error());
    std::FILE* out = staged.value().stream();
    if (!out) return fail(system_error_text(errno));
    Status encoded = encode_picture(*dest_format, upright, out);
    if (!encoded.ok()) return fail(encoded.error());
    Status committed = staged.value().commit();
    if (!committed.ok()) return fail(committed.error());
    return Outcome::success(true);
}

}  // namespace

std::optional<std::string> path_extension(const std::string& path) {
    std::string_view rest = path;
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
    const auto slash = rest.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name == "." || name == "..") return std::nullopt;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::string(name.substr(dot + 1));
}

std::string temporary_copy_path(const std::string& extension) {
    const char* env = std::getenv("TMPDIR");
    std::string folder = env && *env ? env : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder + "tamarel_tmp." + extension;
}

Outcome copy_picture(const CopyPictureArgs& args) {
    if (!args.resize) {
        write_stdout_line("Copy " + quoted(args.src) + " to " + quoted(args.dest));
        Status copied = copy_keeping_permissions(args.src, args.dest);
        if (!copied.ok()) return fail(copied.error());
        return Outcome::success(true);
    }
    const auto extension = path_extension(args.src);
    if (!extension || !is_valid_utf8(*extension)) return Outcome::success(false);
    try {
        return import_picture(args, *extension);
    } catch (const std::bad_alloc&) {
        return fail("Mémoire insuffisante pour traiter l'image");
    }
}

CopyPictureArgs CopyPictureArgs::read(ArgReader& r) {
    return {r.absolute_path("src"), r.absolute_path("dest"), r.boolean("resize")};
}

}  // namespace tamarel
