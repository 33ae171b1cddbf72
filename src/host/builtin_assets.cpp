/*
 * Answers a request path from a table of brotli-compressed files held in memory. serve_builtin()
 * tries several names for the path, finds one by binary search, expands it, picks its content type
 * and puts the content security policy into HTML. Each outcome is a complete answer with status
 * 200, 404 or 500.
 */
#include "builtin_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace tamarel {

namespace {

// Lets unique_ptr free the decoder on every return from expand().
struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// The stored bytes expanded, or nullopt when they are not exactly one brotli
// stream of the recorded size.
std::optional<std::string> expand(const EmbeddedTable& table, const EmbeddedFile& file) {
    // The buffer has the recorded size from the start, so a single decoder call is enough: a
    // longer stream runs out of room and does not report success.
    std::string out(file.original_size, '\0');
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;
    const std::uint8_t* next_in = table.blob + file.offset;
    std::size_t available_in = file.compressed_size;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
    std::size_t available_out = out.size();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Anything left over on either side means the table and the blob disagree.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || available_out != 0)
        return std::nullopt;
    return out;
}

void insert_policy(std::string& html) {
    std::string::size_type at = 0;
    while ((at = html.find(kCspPlaceholder, at)) != std::string::npos) {
        html.replace(at, kCspPlaceholder.size(), kContentSecurityPolicy);
        // Moves past the inserted policy, so its own text is not searched again and the loop ends.
        at += kContentSecurityPolicy.size();
    }
}

}  // namespace

std::string_view builtin_content_type(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"html", "text/html"},        {"htm", "text/html"},
        {"js", "text/javascript"},    {"mjs", "text/javascript"},
        {"css", "text/css"},          {"json", "application/json"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
        {"png", "image/png"},         {"gif", "image/gif"},
        {"webp", "image/webp"},       {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},      {"woff", "font/woff"},
        {"woff2", "font/woff2"},      {"ttf", "font/ttf"},
        {"otf", "font/otf"},          {"eot", "application/vnd.ms-fontobject"},
        {"txt", "text/plain"},        {"map", "application/json"},
        {"wasm", "application/wasm"},
    };
    // The table holds lower-case extensions without a dot and the comparison is exact, so the
    // result must have that form.
    std::string ext = lower_extension(path);
    for (const auto& [extension, type] : kTypes)
        if (ext == extension) return type;
    return "application/octet-stream";
}

// Works only on a table sorted by path; in another order the search could miss a file that is
// there.
const EmbeddedFile* find_builtin(const EmbeddedTable& table, std::string_view path) {
    const EmbeddedFile* begin = table.files;
    const EmbeddedFile* end = table.files + table.count;
    // Byte order, as the table was sorted by the build.
    auto it = std::lower_bound(begin, end, path, [](const EmbeddedFile& f, std::string_view p) {
        return std::string_view(f.path) < p;
    });
    // The search stops at the first path not below the wanted one, which for an absent name is
    // merely a neighbour, hence the test for equality.
    return it != end && std::string_view(it->path) == path ? it : nullptr;
}

ServedFile serve_builtin(const EmbeddedTable& table, std::string_view path) {
    std::string wanted =
        path.empty() || path.front() != '/' ? "/" + std::string(path) : std::string(path);
    // "about" is tried as "/about", "/about.html", "/about/index.html" and "/index.html", in that
    // order.
    std::string candidates[] = {wanted, wanted + ".html", wanted + "/index.html", "/index.html"};
    // "/folder/" names the folder's page rather than the file "/folder/.html".
    if (wanted.back() == '/') candidates[1] = wanted + "index.html";

    const EmbeddedFile* file = nullptr;
    // The first match wins. Since the start page is the last candidate, an unknown path gets that
    // page with status 200, and 404 is left for a table without "/index.html".
    for (const auto& candidate : candidates)
        if ((file = find_builtin(table, candidate))) break;
    if (!file) return {404, "text/plain", "Not found"};

    auto body = expand(table, *file);
    if (!body) return {500, "text/plain", "Damaged built-in file"};
    // Taken from the file found, not from the request: "/about" served from "/about.html" is then
    // HTML and receives the policy.
    std::string_view type = builtin_content_type(file->path);
    if (type == "text/html") insert_policy(*body);
    return {200, std::string(type), std::move(*body)};
}

}  // namespace tamarel
