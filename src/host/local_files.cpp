/*
 * Answers a request for a local path with bytes, a status and a content type. The disk is tried
 * first; when that read fails and a built-in table was passed, paths under one resource folder are
 * looked up there. The type comes from the leading bytes, then markup, then the extension, then a
 * generic binary type, so content outranks a misleading file name. No state is kept between calls.
 */
#include "local_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "app_paths.h"
#include "builtin_assets.h"
#include "regular_file.h"

namespace tamarel {

namespace {

bool starts_with_bytes(std::string_view data, std::string_view prefix) {
    // substr clamps to the data's length, so data shorter than the prefix compares unequal instead
    // of being read past its end.
    return data.substr(0, prefix.size()) == prefix;
}

// SVG and other XML, after an optional byte-order mark and white space.
std::string_view sniff_markup(std::string_view head) {
    if (starts_with_bytes(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
    auto first = head.find_first_not_of(" \t\r\n");
    // Empty or all-blank input has no type here, and remove_prefix must not be called with npos.
    if (first == std::string_view::npos) return {};
    head.remove_prefix(first);
    if (starts_with_bytes(head, "<svg")) return "image/svg+xml";
    if (starts_with_bytes(head, "<?xml") || starts_with_bytes(head, "<!DOCTYPE svg") ||
        starts_with_bytes(head, "<!--")) {
        // An XML prolog or comment says nothing about the root element, so "<svg" is searched in
        // the rest of the head. Without it, "<?xml" still gives application/xml, while a plain
        // comment gives no type and leaves the choice to the extension.
        if (head.find("<svg") != std::string_view::npos) return "image/svg+xml";
        if (starts_with_bytes(head, "<?xml")) return "application/xml";
    }
    return {};
}

std::string_view sniff_magic(std::string_view head) {
    static constexpr std::pair<std::string_view, std::string_view> kMagic[] = {
        {"\xFF\xD8\xFF", "image/jpeg"},
        {"\x89PNG\r\n\x1A\n", "image/png"},
        {"GIF87a", "image/gif"},
        {"GIF89a", "image/gif"},
        {"%PDF-", "application/pdf"},
        {"BM", "image/bmp"},
        {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
        {"II*", "image/tiff"},
        {"MM\x00*", "image/tiff"},
        {"wOFF", "font/woff"},
        {"wOF2", "font/woff2"},
        {"OTTO", "font/otf"},
        {std::string_view("\x00\x01\x00\x00", 4), "font/ttf"},
        {"ID3", "audio/mpeg"},
        {"OggS", "audio/ogg"},
        {"fLaC", "audio/flac"},
        {"\x1A\x45\xDF\xA3", "video/webm"},
    };
    // The first matching entry wins, so an entry that is a prefix of another must come after it.
    for (const auto& [magic, type] : kMagic)
        if (starts_with_bytes(head, magic)) return type;
    // The kind sits at bytes 8 to 11, hence the minimum of 12. An unknown kind falls through to
    // the later checks.
    if (starts_with_bytes(head, "RIFF") && head.size() >= 12) {
        std::string_view kind = head.substr(8, 4);
        if (kind == "WEBP") return "image/webp";
        if (kind == "WAVE") return "audio/wav";
        if (kind == "AVI ") return "video/x-msvideo";
    }
    // ISO media: "ftyp" box at offset 4, brand after it.
    if (head.size() >= 12 && head.substr(4, 4) == "ftyp") {
        std::string_view brand = head.substr(8, 4);
        if (brand == "avif" || brand == "avis") return "image/avif";
        if (brand == "heic" || brand == "heix" || brand == "mif1") return "image/heic";
        // Every other brand counts as MP4, whatever the extension says.
        return "video/mp4";
    }
    return sniff_markup(head);
}

std::string_view type_by_extension(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},  {"png", "image/png"},
        {"gif", "image/gif"},       {"webp", "image/webp"},  {"svg", "image/svg+xml"},
        {"bmp", "image/bmp"},       {"ico", "image/x-icon"}, {"avif", "image/avif"},
        {"tif", "image/tiff"},      {"tiff", "image/tiff"},  {"pdf", "application/pdf"},
        {"txt", "text/plain"},      {"csv", "text/csv"},     {"json", "application/json"},
        {"xml", "application/xml"}, {"css", "text/css"},     {"woff", "font/woff"},
        {"woff2", "font/woff2"},    {"ttf", "font/ttf"},     {"otf", "font/otf"},
        {"mp3", "audio/mpeg"},      {"ogg", "audio/ogg"},    {"wav", "audio/wav"},
        {"mp4", "video/mp4"},       {"webm", "video/webm"},
    };
    // "/a/Photo.JPG" gives "jpg" and so image/jpeg; a path without an extension gives an empty
    // string, which matches no entry.
    std::string ext = lower_extension(path);
    for (const auto& [extension, type] : kTypes)
        if (ext == extension) return type;
    return {};
}

ServedFile not_found() { return {404, "text/plain", "Not found"}; }

// Far above any picture or document a page shows.
constexpr std::uint64_t kMaxLocalFileBytes = std::uint64_t{1} << 30;

// The bytes of a regular file. Pages name any path, and this runs on the
// window's thread: a FIFO would freeze it and a device would never end.
bool read_regular_file(const std::string& path, std::string& bytes) {
    auto file = open_regular_file(path, kMaxLocalFileBytes);
    if (!file.ok()) return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.value().get(), buffer, sizeof buffer);
        // A signal interrupted the read before it delivered data; try again.
        if (n < 0 && errno == EINTR) continue;
        // The size is checked again here because a file can grow after it was opened. On false,
        // `bytes` may hold a partial read and must not be served.
        if (n < 0 || bytes.size() > kMaxLocalFileBytes) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

std::string sniff_content_type(std::string_view head, std::string_view path) {
    // Only the first 1024 bytes are examined, which also bounds the search for "<svg".
    std::string_view type = sniff_magic(head.substr(0, 1024));
    if (type.empty()) type = type_by_extension(path);
    if (type.empty()) type = "application/octet-stream";
    return std::string(type);
}

ServedFile read_local_file(const std::string& absolute_path, const EmbeddedTable* builtin) {
    if (absolute_path.empty() || absolute_path.front() != '/') return not_found();
    std::string bytes;
    // The braces evaluate left to right, so the type is sniffed before the bytes are moved away.
    if (read_regular_file(absolute_path, bytes))
        return {200, sniff_content_type(bytes, absolute_path), std::move(bytes)};

    if (builtin) {
        const std::string public_dir = app_paths().resource_dir + "/_up_/public";
        // The added "/" keeps a sibling such as "public2" from matching. The name keeps its
        // leading slash: ".../_up_/public/classroom.jpg" becomes "/classroom.jpg".
        if (absolute_path.starts_with(public_dir + "/")) {
            std::string name = absolute_path.substr(public_dir.size());
            // Only plain names of that folder, never a route back into the pages.
            if (name.find("/..") == std::string::npos && find_builtin(*builtin, name)) {
                ServedFile served = serve_builtin(*builtin, name);
                // A successful answer gets its type from the same sniffing as a disk file; other
                // statuses pass unchanged.
                if (served.status == 200)
                    served.content_type = sniff_content_type(served.body, name);
                return served;
            }
        }
    }
    return not_found();
}

}  // namespace tamarel
