#include "picture_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string_view>

#include "debug_output.h"
#include "exif_orientation.h"
#include "file_io.h"
#include "picture.h"
#include "picture_codec.h"
#include "picture_survey.h"
#include "system_error.h"
#include "utf8.h"

namespace tamarel {

namespace {

std::string unknown_format_text(const std::string& path) {
    const auto extension = path_extension(path);
    if (!extension)
        return "Le nom « " + to_valid_utf8(path) +
               " » n'a pas d'extension qui indique un format d'image";
    return "L'extension « " + to_valid_utf8(*extension) +
           " » n'est pas reconnue comme un format d'image";
}

// The chosen file, when it is a regular file within the import's bound; past
// it, the teacher reads the picture's own message.
Result<FileHandle> open_source(const std::string& path) {
    auto file = open_regular_file(path, kMaxPictureBytes);
    if (!file.ok() && file.error() == too_large_text(kMaxPictureBytes))
        return Result<FileHandle>::failure(kPictureTooLargeText);
    return file;
}

Status copy_keeping_permissions(const std::string& src, const std::string& dest) {
    auto source = open_source(src);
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

// Everything is read from the one descriptor opened at the start, never again
// by name: the survey, the orientation and the decoding see the same file
// even if the name is replaced meanwhile, and no copy of it is made.
Outcome import_picture(const CopyPictureArgs& args, const std::string& extension) {
    auto source = open_source(args.src);
    if (!source.ok()) return Outcome::failure(source.error());
    const auto named_format = picture_format_for_extension(extension);
    if (!named_format) return Outcome::failure(unknown_format_text(args.src));
    const auto dest_extension = path_extension(args.dest);
    const auto dest_format =
        dest_extension ? picture_format_for_extension(*dest_extension) : std::nullopt;
    if (!dest_format) return Outcome::failure(unknown_format_text(args.dest));

    auto stream = stream_of(std::move(source.value()));
    if (!stream.ok()) return Outcome::failure(stream.error());
    std::FILE* file = stream.value().get();
    // Before any pixel is decoded: what the content is, and what it claims.
    auto survey = survey_picture(file);
    if (!survey.ok()) return Outcome::failure(survey.error());
    if (survey.value().format != *named_format)
        return Outcome::failure("Le contenu de ce fichier ne correspond pas à son extension « " +
                                to_valid_utf8(extension) + " ».");

    const int orientation = *named_format == PictureFormat::jpeg ? read_exif_orientation(file) : 0;
    const Rotation rotation = rotation_for_orientation(orientation);
    std::rewind(file);

    // The decoder works before the turn: ask it for the turned size turned back.
    const SizePlan plan = [rotation](Size full) {
        return rotated_size(import_size(full, rotation), rotation);
    };
    auto decoded = decode_picture(*named_format, file, plan);
    if (!decoded.ok()) return Outcome::failure(decoded.error());
    const Picture upright = rotate_picture(std::move(decoded.value().picture), rotation);

    auto staged = StagedFile::create(args.dest);
    if (!staged.ok()) return Outcome::failure(staged.error());
    std::FILE* out = staged.value().stream();
    if (!out) return Outcome::failure(system_error_text(errno));
    Status encoded = encode_picture(*dest_format, upright, out);
    if (!encoded.ok()) return Outcome::failure(encoded.error());
    Status committed = staged.value().commit();
    if (!committed.ok()) return Outcome::failure(committed.error());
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

Outcome copy_picture(const CopyPictureArgs& args) {
    if (!args.resize) {
        write_stdout_line("Copy " + quoted(args.src) + " to " + quoted(args.dest));
        Status copied = copy_keeping_permissions(args.src, args.dest);
        if (!copied.ok()) return Outcome::failure(copied.error());
        return Outcome::success(true);
    }
    const auto extension = path_extension(args.src);
    if (!extension || !is_valid_utf8(*extension)) return Outcome::success(false);
    try {
        return import_picture(args, *extension);
    } catch (const std::bad_alloc&) {
        return Outcome::failure("Mémoire insuffisante pour traiter l'image.");
    }
}

CopyPictureArgs CopyPictureArgs::read(ArgReader& r) {
    return {r.absolute_path("src"), r.absolute_path("dest"), r.boolean("resize")};
}

}  // namespace tamarel
