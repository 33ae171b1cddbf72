#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "outcome.h"

namespace tamarel {

// The maker's web site, fixed at build time: the only place the HTTP client
// may reach.
const std::string& maker_site_url();

// True when `url` is an http(s) address on the site's scheme, host and port,
// without user information, and its path lies under the site's path.
// Dot segments are removed before the comparison. When allowed and
// `normalized` is given, it receives the address that is actually requested.
bool url_in_scope(const std::string& url, const std::string& site,
                  std::string* normalized = nullptr);

enum class ResponseType { json = 1, text = 2, binary = 3 };

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    double timeout_seconds = 30;
    ResponseType response_type = ResponseType::json;
    std::map<std::string, std::string> headers;
    std::map<std::string, std::string> query;
};

// Sends the request when it is in scope and answers
// {url, status, headers, rawHeaders, data}. Only GET is supported.
// Redirections are followed while they stay in scope.
Outcome http_request(const HttpRequest& request, const std::string& site);

// Clients as the pages see them: numbered handles with no state of their own.
class HttpClients {
  public:
    long long create();
    bool contains(long long id) const;
    void drop(long long id);

  private:
    mutable std::mutex mutex_;
    std::set<long long> clients_;
    long long next_ = 1;
};

}  // namespace tamarel
