/*
 * Fetches http(s) addresses with libcurl, limited to those that share a given site's scheme, host
 * and port and lie under its path. http_request builds the address and headers, then runs one
 * transfer per hop; it follows redirects itself so that url_in_scope judges each new address
 * before it is contacted. During a transfer libcurl calls on_header and on_body, which fill that
 * hop's Response, and response_data turns the final body into the requested JSON form. Problems
 * come back as Outcome failures with a message. HttpClients is separate: a mutex-guarded set of
 * ids that http_request does not consult.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "build_info.h"
#include "utf8.h"

namespace tamarel {

namespace {

// Counts redirects, not requests: hops 0 to 5 allow six requests, and a redirect answered to the
// sixth ends in failure.
constexpr int kMaxRedirects = 5;
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

const std::string& user_agent() {
    static const std::string agent = std::string("Tamarel/") + kAppVersion;
    return agent;
}

// These deleters tie libcurl's objects to unique_ptr, so that the many early returns below release
// them.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlText {
    void operator()(char* text) const { curl_free(text); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Concurrent first requests wait here until the one initialisation has finished.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Copies one part of a parsed address and frees libcurl's own string. A part the address lacks
// gives nullopt, which is how url_in_scope detects that there is no user or password.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
    std::unique_ptr<char, CurlText> owned(raw);
    return std::string(raw);
}

// Any absolute address; no guessing of a missing scheme.
Url parse_any_url(const std::string& text) {
    Url url(curl_url());
    if (!url) return nullptr;
    // Schemes libcurl does not know still parse, so http_request can tell a well-formed address of
    // another kind (refused) from text that is no address at all (invalid).
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return nullptr;
    return url;
}

// Only http(s) addresses.
Url parse_url(const std::string& text) {
    Url url = parse_any_url(text);
    if (!url) return nullptr;
    auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https")) return nullptr;
    return url;
}

std::string refused(const std::string& url) {
    return "url not allowed on the configured scope: " + url;
}

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Matches whole path segments: base "/app" accepts "/app" and "/app/x" but not "/apple". With base
// "/app/", the bare "/app" is outside.
bool path_under(const std::string& path, const std::string& base) {
    if (base.empty() || base == "/") return true;
    if (base.back() == '/') return path.starts_with(base);
    return path == base || path.starts_with(base + "/");
}

// What one hop received. Headers stay in order of arrival, with lower-case names and repeats kept.
struct Response {
    long status = 0;
    std::string body;
    bool too_large = false;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Appends one chunk of the body. A body of exactly 16 MiB passes; the chunk that would exceed it
// is dropped whole and sets too_large, which lets http_request give a clearer reason than
// libcurl's write error.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* response = static_cast<Response*>(user);
    std::size_t n = size * count;
    if (response->body.size() + n > kMaxBodyBytes) {
        response->too_large = true;
        return 0;  // aborts the transfer
    }
    response->body.append(data, n);
    return n;
}

// Receives one header line per call. "Content-Type:  text/html " is stored as "content-type" and
// "text/html"; lines without a name before the colon, such as the blank one ending the block, are
// skipped. Skipped lines still return n, since any other count would make libcurl abort the
// transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* response = static_cast<Response*>(user);
    std::size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A new status line starts a new header block (interim 1xx answers).
    if (line.starts_with("HTTP/")) {
        response->headers.clear();
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return n;
    std::string value = line.substr(colon + 1);
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    response->headers.emplace_back(lower(line.substr(0, colon)), value);
    return n;
}

// Each header becomes one "name: value" line, so a line break in either part could start another
// header. Names are held to visible ASCII without a colon; values may contain spaces and bytes
// above 0x7F.
bool valid_header(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == ':' || c >= 0x7F) return false;
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// Sets `error` only on failure, so the caller must pass it in empty. An empty body is a failure
// for json, but gives an empty string for text and an empty array for binary.
Json response_data(const std::string& body, ResponseType type, std::string& error) {
    switch (type) {
        case ResponseType::json: {
            // The last argument turns exceptions off: bad input yields a discarded value, tested
            // next.
            Json parsed = Json::parse(body, nullptr, false);
            if (parsed.is_discarded()) error = "the response is not valid JSON";
            return parsed.is_discarded() ? Json() : parsed;
        }
        case ResponseType::text:
            return to_valid_utf8(body);
        case ResponseType::binary: {
            Json bytes = Json::array();
            // The unsigned type keeps bytes in 0 to 255: the byte 0xFF becomes 255, not -1.
            for (unsigned char c : body) bytes.push_back(c);
            return bytes;
        }
    }
    error = "unknown response type";
    return Json();
}

}  // namespace

const std::string& maker_site_url() {
    static const std::string site = kMakerSiteUrl;
    return site;
}

// Query and fragment play no part in the decision. `normalized` may be null and is written only
// when the address is accepted.
bool url_in_scope(const std::string& url, const std::string& site, std::string* normalized) {
    Url wanted = parse_url(url);
    Url allowed = parse_url(site);
    if (!wanted || !allowed) return false;
    if (url_part(wanted.get(), CURLUPART_USER) || url_part(wanted.get(), CURLUPART_PASSWORD))
        return false;
    auto same = [&](CURLUPart part, unsigned flags) {
        auto a = url_part(wanted.get(), part, flags);
        auto b = url_part(allowed.get(), part, flags);
        return a && b && lower(*a) == lower(*b);
    };
    if (!same(CURLUPART_SCHEME, 0) || !same(CURLUPART_HOST, 0) ||
        !same(CURLUPART_PORT, CURLU_DEFAULT_PORT))
        return false;
    auto path = url_part(wanted.get(), CURLUPART_PATH);
    auto base = url_part(allowed.get(), CURLUPART_PATH);
    if (!path || !base || !path_under(*path, *base)) return false;
    if (normalized) {
        auto full = url_part(wanted.get(), CURLUPART_URL);
        if (!full) return false;
        *normalized = *full;
    }
    return true;
}

Outcome http_request(const HttpRequest& request, const std::string& site) {
    if (request.method != "GET")
        return Outcome::failure("HTTP method " + request.method + " is not supported");
    Url url = parse_url(request.url);
    if (!url)
        return Outcome::failure(parse_any_url(request.url) ? refused(request.url)
                                                           : "invalid URL " + request.url);
    for (const auto& [name, value] : request.query) {
        // The pair is appended to any query already present, with its value encoded: "?a=1" plus b
        // = "x&y" gives "?a=1&b=x%26y".
        std::string pair = name + "=" + value;
        if (curl_url_set(url.get(), CURLUPART_QUERY, pair.c_str(),
                         CURLU_APPENDQUERY | CURLU_URLENCODE) != CURLUE_OK)
            return Outcome::failure("invalid query parameter " + name);
    }
    std::string current = url_part(url.get(), CURLUPART_URL).value_or(request.url);

    global_init();
    std::unique_ptr<curl_slist, SlistDeleter> header_list;
    for (const auto& [name, value] : request.headers) {
        if (!valid_header(name, value)) return Outcome::failure("invalid header " + name);
        std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
        if (!grown) return Outcome::failure("out of memory");
        // libcurl normally returns the same list head after an append, so ownership is released
        // first; reset alone would free the list just grown. When the append fails, header_list
        // still owns the old list.
        header_list.release();
        header_list.reset(grown);
    }
    // 2.5 seconds gives 2500 ms, 7200 is capped at 3600000 ms, and zero or less means 30 seconds.
    // The limit applies to each hop separately.
    long timeout_ms = request.timeout_seconds > 0
                          ? static_cast<long>(std::min(request.timeout_seconds, 3600.0) * 1000)
                          : 30000L;

    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        std::string target;
        if (!url_in_scope(current, site, &target)) return Outcome::failure(refused(current));

        std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        if (!easy) return Outcome::failure("failed to start an HTTP request");
        // A fresh Response per hop keeps a redirect's body and headers out of the final answer.
        Response response;
        CURL* e = easy.get();
        curl_easy_setopt(e, CURLOPT_URL, target.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        // With automatic following on, libcurl would contact the next address before url_in_scope
        // had seen it.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout_ms);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent().c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list.get());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &response);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &response);
        char error_text[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);

        CURLcode code = curl_easy_perform(e);
        // Tested before `code`, because stopping in on_body also makes the transfer itself fail.
        if (response.too_large) return Outcome::failure("the response is too large");
        if (code != CURLE_OK)
            return Outcome::failure(std::string("HTTP request failed: ") +
                                    (error_text[0] ? error_text : curl_easy_strerror(code)));
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);

        char* location = nullptr;
        if (response.status >= 300 && response.status < 400 &&
            curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
            // libcurl gives the redirect target as an absolute address owned by the handle, so it
            // is copied before `continue` destroys that handle. A 3xx without a target, such as
            // 304, falls through and is returned like any other answer, as are 4xx and 5xx
            // statuses.
            current = location;
            continue;
        }

        Json headers = Json::object();
        Json raw_headers = Json::object();
        for (const auto& [name, value] : response.headers) {
            std::string text = to_valid_utf8(value);
            headers[name] = text;  // the last value wins
            // The first push_back turns the new null entry into an array, so two "set-cookie"
            // lines both survive here while `headers` keeps the second.
            raw_headers[name].push_back(text);
        }
        std::string error;
        Json data = response_data(response.body, request.response_type, error);
        if (!error.empty()) return Outcome::failure(error);
        return Outcome::success(Json{{"url", target},
                                     {"status", response.status},
                                     {"headers", headers},
                                     {"rawHeaders", raw_headers},
                                     {"data", data}});
    }
    return Outcome::failure("too many redirections");
}

// The mutex covers both the counter and the set, so simultaneous callers get different ids.
// Dropping an id does not make it available again.
long long HttpClients::create() {
    std::lock_guard lock(mutex_);
    long long id = next_++;
    clients_.insert(id);
    return id;
}

bool HttpClients::contains(long long id) const {
    std::lock_guard lock(mutex_);
    return clients_.count(id) != 0;
}

// Dropping an unknown or already dropped id does nothing.
void HttpClients::drop(long long id) {
    std::lock_guard lock(mutex_);
    clients_.erase(id);
}

}  // namespace tamarel
