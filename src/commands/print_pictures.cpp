#include "print_pictures.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <tuple>

#include "exif_orientation.h"
#include "file_io.h"
#include "own_temporary_folder.h"
#include "picture.h"
#include "picture_codec.h"
#include "picture_import.h"
#include "picture_survey.h"
#include "system_error.h"

namespace tamarel {

namespace {

// Printed pictures are looked at closely: a little more care than the
// imported copies, for a few kilobytes each at this size.
constexpr int kPrintJpegQuality = 85;

OwnTemporaryFolder& print_folder() {
    static OwnTemporaryFolder folder("tamarel-print-");
    return folder;
}

// What was made for a picture at a size, and the file it was made from.
struct Made {
    timespec modified{};
    off_t size = 0;
    std::string path;
};

class MadeCache {
  public:
    std::optional<std::string> find(const PrintPictureArgs& args, const struct stat& source) {
        std::lock_guard lock(mutex_);
        const auto found = made_.find(key(args));
        if (found == made_.end()) return std::nullopt;
        const Made& made = found->second;
        struct stat st;
        const bool same = made.size == source.st_size &&
                          made.modified.tv_sec == source.st_mtim.tv_sec &&
                          made.modified.tv_nsec == source.st_mtim.tv_nsec;
        // The folder may have been emptied behind our back.
        if (!same || ::stat(made.path.c_str(), &st) != 0) return std::nullopt;
        return made.path;
    }

    void keep(const PrintPictureArgs& args, const struct stat& source, std::string path) {
        std::lock_guard lock(mutex_);
        made_[key(args)] = Made{source.st_mtim, source.st_size, std::move(path)};
    }

    // A name of its own for each picture made, whatever the source's name.
    unsigned long next_number() {
        std::lock_guard lock(mutex_);
        return ++made_count_;
    }

  private:
    using Key = std::tuple<std::string, int, int>;
    static Key key(const PrintPictureArgs& args) { return {args.path, args.width, args.height}; }

    std::mutex mutex_;
    std::map<Key, Made> made_;
    unsigned long made_count_ = 0;
};

MadeCache& made_cache() {
    static MadeCache cache;
    return cache;
}

// The largest size within `box` with the picture's proportions, never larger
// than the picture.
Size fitted_size(Size picture, Size box) {
    const double scale = std::min({1.0, static_cast<double>(box.width) / picture.width,
                                   static_cast<double>(box.height) / picture.height});
    const auto side = [scale](int length) {
        return std::max(1, static_cast<int>(length * scale + 0.5));
    };
    return Size{side(picture.width), side(picture.height)};
}

Result<std::string> write_reduced(PictureFormat format, const Picture& picture) {
    auto folder = print_folder().path();
    if (!folder.ok()) return folder;
    const std::string dest = folder.value() + "/" + std::to_string(made_cache().next_number()) +
                             (format == PictureFormat::jpeg ? ".jpg" : ".png");
    auto staged = StagedFile::create(dest);
    if (!staged.ok()) return Result<std::string>::failure(staged.error());
    std::FILE* out = staged.value().stream();
    if (!out) return Result<std::string>::failure(system_error_text(errno));
    Status encoded = format == PictureFormat::jpeg ? encode_jpeg(picture, out, kPrintJpegQuality)
                                                   : encode_picture(format, picture, out);
    if (!encoded.ok()) return Result<std::string>::failure(encoded.error());
    Status committed = staged.value().commit();
    if (!committed.ok()) return Result<std::string>::failure(committed.error());
    return dest;
}

// Everything is read from the one descriptor opened first, so that the
// modification time kept with the result is the one of the bytes decoded.
Outcome reduce_for_print(const PrintPictureArgs& args) {
    auto source = open_regular_file(args.path, kMaxPictureBytes);
    if (!source.ok()) {
        const bool too_large = source.error() == too_large_text(kMaxPictureBytes);
        return Outcome::failure(too_large ? kPictureTooLargeText : source.error());
    }
    struct stat st;
    if (::fstat(source.value().get(), &st) != 0) return Outcome::failure(system_error_text(errno));
    if (auto made = made_cache().find(args, st)) return Outcome::success(*made);

    auto stream = stream_of(std::move(source.value()));
    if (!stream.ok()) return Outcome::failure(stream.error());
    std::FILE* file = stream.value().get();
    // The content decides, not the name: the page only shows what it is given.
    auto survey = survey_picture(file);
    if (!survey.ok()) return Outcome::failure(survey.error());
    const PictureFormat format = survey.value().format;
    const int orientation = format == PictureFormat::jpeg ? read_exif_orientation(file) : 0;
    const Rotation rotation = rotation_for_orientation(orientation);
    std::rewind(file);

    const Size box{args.width, args.height};
    // A picture that already fits is shown as it is: the engine turns it
    // upright itself, and a copy would only cost time and disk.
    const Size claimed = rotated_size(survey.value().size, rotation);
    if (claimed.width > 0 && claimed.height > 0 && fitted_size(claimed, box) == claimed)
        return Outcome::success(args.path);

    // The decoder works before the turn: ask it for the turned size turned
    // back. A JPEG many times the box is read at a fraction of its size.
    const SizePlan plan = [box, rotation](Size full) {
        const Size upright = rotated_size(full, rotation);
        return rotated_size(fitted_size(upright, box), rotation);
    };
    auto decoded = decode_picture(format, file, plan);
    if (!decoded.ok()) return Outcome::failure(decoded.error());
    const Picture upright = rotate_picture(std::move(decoded.value().picture), rotation);
    auto written = write_reduced(format, upright);
    if (!written.ok()) return Outcome::failure(written.error());
    made_cache().keep(args, st, written.value());
    return Outcome::success(written.value());
}

}  // namespace

Outcome print_picture(const PrintPictureArgs& args) {
    try {
        return reduce_for_print(args);
    } catch (const std::bad_alloc&) {
        return Outcome::failure("Mémoire insuffisante pour traiter l'image.");
    }
}

PrintPictureArgs PrintPictureArgs::read(ArgReader& r) {
    PrintPictureArgs args{r.absolute_path("path"), 0, 0};
    const auto side = [&r](const char* name) {
        const std::int64_t value = r.integer(name);
        if (value < 1 || value > kMaxPictureSide) {
            r.fail(name, "must be between 1 and " + std::to_string(kMaxPictureSide));
            return 0;
        }
        return static_cast<int>(value);
    };
    args.width = side("width");
    args.height = side("height");
    return args;
}

}  // namespace tamarel
