#include "photo_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <libexif/exif-data.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <tuple>

#include "exif_orientation.h"
#include "file_io.h"
#include "own_temporary_folder.h"
#include "picture.h"
#include "picture_codec.h"
#include "picture_import.h"
#include "picture_survey.h"
#include "sha256_hash.h"
#include "system_error.h"
#include "triangle_resampler.h"
#include "utf8.h"

namespace tamarel {

namespace {

// Thumbnails are only looked at, never kept: a lower quality than the
// import's keeps them at a few kilobytes.
constexpr int kThumbnailQuality = 70;
// However many files a folder holds, the walk stops here: enough for any
// phone's photo folder, and a bound on the time spent in a disk chosen whole.
constexpr std::size_t kMaxVisitedEntries = 200'000;
constexpr std::size_t kMaxListedProblems = 50;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

struct ExifDataUnref {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

struct DigestFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

struct StreamCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

std::string iso_local_time(const timespec& when) {
    std::tm parts{};
    ::localtime_r(&when.tv_sec, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

bool is_photo_name(const std::string& name) {
    const auto extension = path_extension(name);
    return extension && picture_format_for_extension(*extension).has_value();
}

struct PhotoList {
    std::set<std::string> photos;  // sorted by path, without repeats
    std::map<std::string, struct stat> info;
    std::size_t ignored = 0;
    std::size_t visited = 0;
    bool truncated = false;
    Json problems = Json::array();

    // A disk chosen whole can hold thousands of unreadable folders: the
    // first ones say enough.
    void problem(const std::string& path, const std::string& text) {
        if (problems.size() < kMaxListedProblems)
            problems.push_back({{"path", to_valid_utf8(path)}, {"problem", text}});
    }

    void consider(const std::string& path, const struct stat& st) {
        // A name the page could not send back unchanged is of no use to it.
        if (!S_ISREG(st.st_mode) || !is_valid_utf8(path) || !is_photo_name(path)) {
            ++ignored;
            return;
        }
        if (photos.insert(path).second) info[path] = st;
    }

    // Depth first, one folder open at a time per level. Entries are read
    // with lstat: a link is never followed, so the walk stays inside what the
    // teacher chose and cannot loop.
    void walk(const std::string& folder) {
        std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
        if (!dir) {
            problem(folder, system_error_text(errno));
            return;
        }
        std::vector<std::string> subfolders;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0) problem(folder, system_error_text(errno));
                break;
            }
            // Hidden entries are the system's or an application's: a phone
            // keeps thousands of small previews in DCIM/.thumbnails.
            if (entry->d_name[0] == '.') continue;
            if (++visited > kMaxVisitedEntries) {
                truncated = true;
                return;
            }
            const std::string path = folder + (folder.ends_with('/') ? "" : "/") + entry->d_name;
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                subfolders.push_back(path);
            else if (!S_ISLNK(st.st_mode))
                consider(path, st);
        }
        dir.reset();
        for (const std::string& sub : subfolders) {
            if (truncated) return;
            walk(sub);
        }
    }
};

// The photo read whole: its bytes are hashed, surveyed, read for EXIF and
// decoded twice, and a photo is at most kMaxPictureBytes.
Result<std::string> read_whole(int fd, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Result<std::string>::failure(system_error_text(errno));
        if (got == 0) break;  // shortened while read: the decoder will say so
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

Result<Stream> memory_stream(std::string& bytes) {
    std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return Result<Stream>::failure(system_error_text(errno));
    return Stream(file);
}

std::optional<std::string> exif_date(const std::string& bytes) {
    std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
    if (!data) return std::nullopt;
    // libexif finds the APP1 segment among the JPEG's markers by itself.
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<unsigned>(bytes.size()));
    ExifEntry* entry =
        exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(entry->data);
    return exif_date_to_iso(std::string(text, strnlen(text, entry->size)));
}

// JPEG holds no transparency: a PNG's transparent parts are shown on white,
// as the page shows them.
Picture without_alpha(Picture picture) {
    if (picture.channels != 2 && picture.channels != 4) return picture;
    const int colours = picture.channels - 1;
    Picture out = Picture::blank(picture.size, colours);
    for (int y = 0; y < picture.size.height; ++y) {
        const std::uint8_t* in = picture.row(y);
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < picture.size.width; ++x, in += picture.channels, row += colours) {
            const unsigned alpha = in[colours];
            for (int c = 0; c < colours; ++c)
                row[c] =
                    static_cast<std::uint8_t>((in[c] * alpha + 255u * (255u - alpha) + 127) / 255u);
        }
    }
    return out;
}

Result<std::string> encode_to_memory(PictureFormat format, const Picture& picture, int quality) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&data, &size);
    if (!memory) return Result<std::string>::failure(system_error_text(errno));
    Status status = format == PictureFormat::jpeg ? encode_jpeg(picture, memory, quality)
                                                  : encode_picture(format, picture, memory);
    const bool closed = std::fclose(memory) == 0;
    std::string bytes(data ? data : "", size);
    std::free(data);
    if (!status.ok()) return Result<std::string>::failure(status.error());
    if (!closed) return Result<std::string>::failure(kUnwritablePictureText);
    return bytes;
}

// This process's thumbnails, named by the photo's hash so that a photo seen
// twice is made once.
OwnTemporaryFolder& thumbnail_folder() {
    static OwnTemporaryFolder folder("tamarel-thumbs-");
    return folder;
}

Result<std::string> write_thumbnail(const std::string& hash, const std::string& jpeg) {
    auto folder = thumbnail_folder().path();
    if (!folder.ok()) return folder;
    const std::string dest = folder.value() + "/" + hash + ".jpg";
    auto staged = StagedFile::create(dest);
    if (!staged.ok()) return Result<std::string>::failure(staged.error());
    std::FILE* out = staged.value().stream();
    if (!out) return Result<std::string>::failure(system_error_text(errno));
    if (std::fwrite(jpeg.data(), 1, jpeg.size(), out) != jpeg.size())
        return Result<std::string>::failure(system_error_text(errno));
    Status committed = staged.value().commit();
    if (!committed.ok()) return Result<std::string>::failure(committed.error());
    return dest;
}

Json problem_of(const std::string& path, const std::string& text) {
    return Json{{"path", path}, {"problem", text}};
}

// The size of a thumbnail of a picture of `size`: at most kThumbnailSide a
// side, never enlarged.
Size thumbnail_size(Size size) {
    const double scale =
        std::min(1.0, static_cast<double>(kThumbnailSide) / std::max(size.width, size.height));
    const auto side = [scale](int length) {
        return std::max(1, static_cast<int>(length * scale + 0.5));
    };
    return Size{side(size.width), side(size.height)};
}

Outcome thumbnail_of(const std::string& path) {
    auto source = open_regular_file(path, kMaxPictureBytes);
    if (!source.ok()) {
        const bool too_large = source.error() == too_large_text(kMaxPictureBytes);
        return Outcome::success(
            problem_of(path, too_large ? kPictureTooLargeText : source.error()));
    }
    struct stat st;
    if (::fstat(source.value().get(), &st) != 0)
        return Outcome::success(problem_of(path, system_error_text(errno)));
    auto bytes = read_whole(source.value().get(), static_cast<std::size_t>(st.st_size));
    if (!bytes.ok()) return Outcome::success(problem_of(path, bytes.error()));
    std::string& content = bytes.value();

    auto stream = memory_stream(content);
    if (!stream.ok()) return Outcome::success(problem_of(path, stream.error()));
    std::FILE* file = stream.value().get();
    auto survey = survey_picture(file);
    if (!survey.ok()) return Outcome::success(problem_of(path, survey.error()));
    const PictureFormat format = survey.value().format;
    // The import goes by the name: a PNG named .jpg would be refused there.
    const auto extension = path_extension(path);
    const auto named = extension ? picture_format_for_extension(*extension) : std::nullopt;
    if (named != format)
        return Outcome::success(
            problem_of(path, "Le contenu de ce fichier ne correspond pas à son extension."));

    const int orientation = format == PictureFormat::jpeg ? read_exif_orientation(file) : 0;
    const Rotation rotation = rotation_for_orientation(orientation);
    std::rewind(file);

    // One decode serves both answers. The picture is made exactly as
    // `copy_picture` makes it (same plan, turn and encoder), so that its hash
    // is the hash of the file the import writes; the thumbnail is reduced from
    // it. Entropy decoding the whole file is most of the cost at any scale:
    // a second decode at an eighth for the thumbnail alone would cost more.
    // For a camera's photo the decoder reads at a quarter of the size.
    Size upright_full;
    const SizePlan plan = [&upright_full, rotation](Size full) {
        upright_full = rotated_size(full, rotation);
        return rotated_size(import_size(full, rotation), rotation);
    };
    auto decoded = decode_picture(format, file, plan);
    if (!decoded.ok()) return Outcome::success(problem_of(path, decoded.error()));
    const Picture upright = rotate_picture(std::move(decoded.value().picture), rotation);
    auto imported = encode_to_memory(format, upright, kJpegQuality);
    if (!imported.ok()) return Outcome::success(problem_of(path, imported.error()));
    const Picture thumbnail =
        without_alpha(resample_triangle(upright, thumbnail_size(upright.size)));
    auto jpeg = encode_to_memory(PictureFormat::jpeg, thumbnail, kThumbnailQuality);
    if (!jpeg.ok()) return Outcome::success(problem_of(path, jpeg.error()));

    const std::string hash = sha256_hex(content);
    auto written = write_thumbnail(hash, jpeg.value());
    if (!written.ok()) return Outcome::success(problem_of(path, written.error()));

    const auto from_exif = format == PictureFormat::jpeg ? exif_date(content) : std::nullopt;
    return Outcome::success(Json{
        {"path", path},
        {"thumbnail", written.value()},
        {"width", upright_full.width},
        {"height", upright_full.height},
        {"date", from_exif ? *from_exif : iso_local_time(st.st_mtim)},
        {"dateSource", from_exif ? "exif" : "file"},
        {"sha256", hash},
        {"importSha256", sha256_hex(imported.value())},
    });
}

// Hashes already computed, by file: a picture is written once under a new
// name and never changed, so name, size and modification time identify it.
class HashCache {
  public:
    using Key = std::tuple<std::string, off_t, std::int64_t, long>;

    std::optional<std::string> find(const Key& key) {
        std::lock_guard lock(mutex_);
        const auto it = hashes_.find(key);
        if (it == hashes_.end()) return std::nullopt;
        return it->second;
    }
    void keep(const Key& key, const std::string& hash) {
        std::lock_guard lock(mutex_);
        hashes_[key] = hash;
    }

  private:
    std::mutex mutex_;
    std::map<Key, std::string> hashes_;
};

HashCache& hash_cache() {
    static HashCache cache;
    return cache;
}

}  // namespace

std::optional<std::string> exif_date_to_iso(const std::string& exif) {
    int year, month, day, hour, minute, second;
    char tail;
    if (exif.size() < 19 || std::sscanf(exif.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &year, &month,
                                        &day, &hour, &minute, &second, &tail) != 6)
        return std::nullopt;
    // Cameras whose clock was never set write zeros or spaces.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return std::string(text);
}

Result<std::string> sha256_of_file(int fd) {
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return Result<std::string>::failure("SHA-256 is not available");
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Result<std::string>::failure(system_error_text(errno));
        if (got == 0) break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

Outcome list_photos(const ListPhotosArgs& args) {
    PhotoList list;
    for (const std::string& path : args.paths) {
        // A path the teacher chose is taken even when it is a link.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            list.problem(path, system_error_text(errno));
            continue;
        }
        if (S_ISDIR(st.st_mode))
            list.walk(path);
        else
            list.consider(path, st);
        if (list.truncated) break;
    }
    Json photos = Json::array();
    for (const std::string& path : list.photos) {
        if (photos.size() == args.limit) {
            list.truncated = true;
            break;
        }
        const struct stat& st = list.info[path];
        photos.push_back({{"path", path},
                          {"size", static_cast<std::int64_t>(st.st_size)},
                          {"modified", iso_local_time(st.st_mtim)}});
    }
    return Outcome::success(Json{{"photos", std::move(photos)},
                                 {"truncated", list.truncated},
                                 {"ignored", list.ignored},
                                 {"problems", std::move(list.problems)}});
}

Outcome photo_thumbnail(const PhotoThumbnailArgs& args) {
    try {
        return thumbnail_of(args.path);
    } catch (const std::bad_alloc&) {
        return Outcome::success(
            problem_of(args.path, "Mémoire insuffisante pour traiter l'image."));
    }
}

Outcome known_picture_hashes(const KnownPictureHashesArgs& args) {
    const std::string folder = args.data_folder + "/pictures";
    Json hashes = Json::object();
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        if (errno == ENOENT) return Outcome::success(Json{{"hashes", std::move(hashes)}});
        return Outcome::failure(system_error_text(errno));
    }
    for (;;) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string name = entry->d_name;
        // Hidden names are the program's temporaries, not pictures.
        if (name.starts_with('.') || !is_valid_utf8(name)) continue;
        const std::string path = folder + "/" + name;
        auto file = open_regular_file(path, kMaxPictureBytes);
        if (!file.ok()) continue;
        struct stat st;
        if (::fstat(file.value().get(), &st) != 0) continue;
        const HashCache::Key key{path, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        auto hash = hash_cache().find(key);
        if (!hash) {
            auto computed = sha256_of_file(file.value().get());
            if (!computed.ok()) continue;
            hash = computed.value();
            hash_cache().keep(key, *hash);
        }
        hashes[*hash] = "pictures/" + name;
    }
    return Outcome::success(Json{{"hashes", std::move(hashes)}});
}

ListPhotosArgs ListPhotosArgs::read(ArgReader& r) {
    ListPhotosArgs args;
    args.paths = r.text_array("paths");
    for (const std::string& path : args.paths) {
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
            r.fail("paths", "must hold absolute paths");
            break;
        }
    }
    if (const auto limit = r.optional_integer("limit")) {
        if (*limit < 1)
            r.fail("limit", "must be at least 1");
        else
            args.limit = static_cast<std::size_t>(*limit);
    }
    return args;
}

PhotoThumbnailArgs PhotoThumbnailArgs::read(ArgReader& r) { return {r.absolute_path("path")}; }

KnownPictureHashesArgs KnownPictureHashesArgs::read(ArgReader& r) {
    return {r.absolute_path("dataFolder")};
}

}  // namespace tamarel
