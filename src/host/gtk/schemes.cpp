#include "schemes.h"

#include <libsoup/soup.h>

#include <string>

#include "builtin_assets.h"
#include "embedded_files.h"
#include "local_files.h"

namespace tamarel {

namespace {

// `cross_origin`: the pages' own origin may read the answer with fetch(), as
// a sound note must be, since <audio> cannot load a custom scheme itself.
void respond(WebKitURISchemeRequest* request, const ServedFile& file, bool cross_origin = false) {
    g_autoptr(GBytes) bytes = g_bytes_new(file.body.data(), file.body.size());
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(file.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(file.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, file.content_type.c_str());
    // Setting headers replaces all of them, the content type included. The
    // response takes the headers over.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", file.content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // A local file is shown as what its bytes say, never guessed into a page.
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    if (cross_origin)
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

// WebKit hands the path still percent-encoded: decode it exactly once.
std::string decoded(const char* raw) {
    g_autofree char* text = g_uri_unescape_string(raw ? raw : "", nullptr);
    return text ? std::string(text) : std::string();
}

void serve_app(WebKitURISchemeRequest* request, gpointer table) {
    std::string path = decoded(webkit_uri_scheme_request_get_path(request));
    if (path.empty()) path = "/";
    respond(request, serve_builtin(*static_cast<const EmbeddedTable*>(table), path));
}

void serve_asset(WebKitURISchemeRequest* request, gpointer table) {
    // "asset://localhost/" + the absolute path encoded as one component.
    const char* raw = webkit_uri_scheme_request_get_path(request);
    std::string path = decoded(raw && raw[0] == '/' ? raw + 1 : raw);
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    // The built-in table stands in for the cover pictures resolved as resources.
    respond(request, read_local_file(path, static_cast<const EmbeddedTable*>(table)), true);
}

}  // namespace

void register_schemes(WebKitWebContext* context, const EmbeddedTable& files) {
    webkit_web_context_register_uri_scheme(context, kAppScheme, serve_app,
                                           const_cast<EmbeddedTable*>(&files), nullptr);
    webkit_web_context_register_uri_scheme(context, kAssetScheme, serve_asset,
                                           const_cast<EmbeddedTable*>(&files), nullptr);
}

}  // namespace tamarel
