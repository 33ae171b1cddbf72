// The HTTP client of the pages: numbered clients and GET requests to the
// maker's site only.
#include <memory>
#include <string>

#include "command_table.h"
#include "http_client.h"

namespace tamarel {

namespace {

struct RequestArgs {
    std::int64_t client = 0;
    HttpRequest request;

    static RequestArgs read(ArgReader& r) {
        RequestArgs a;
        a.client = r.integer("client");
        ArgReader o = r.object("options");
        a.request.url = o.text("url");
        a.request.method = o.optional_text("method").value_or("GET");
        a.request.timeout_seconds = o.optional_number("timeout").value_or(30);
        double type = o.optional_number("responseType").value_or(1);
        // Compared before the cast, while still a double: 2 passes, but 1.5 is refused instead of
        // being cut down to 1.
        if (type == 1 || type == 2 || type == 3)
            a.request.response_type = static_cast<ResponseType>(static_cast<int>(type));
        else
            o.fail("responseType", "expected 1, 2 or 3");
        read_texts(o, "headers", a.request.headers);
        read_texts(o, "query", a.request.query);
        // Refused instead of ignored, so a page cannot believe that its body was sent.
        if (o.present("body")) o.refuse("a request body is not supported");
        return a;
    }

    // Copies the texts of the object under `key` into `into`. The first value that is not a text
    // records a failure on `o` and ends the copy; entries copied before it stay.
    static void read_texts(ArgReader& o, const char* key,
                           std::map<std::string, std::string>& into) {
        for (const auto& [name, value] : o.optional_object(key).json().items()) {
            if (!value.is_string()) {
                o.fail(key, "expected texts");
                return;
            }
            into[name] = value.get<std::string>();
        }
    }
};

struct ClientArgs {
    std::int64_t client = 0;
    static ClientArgs read(ArgReader& r) { return {r.integer("client")}; }
};

}  // namespace

void register_http_commands(Dispatcher& d) {
    // Shared by the three handlers below, which keep the set of clients alive after this function
    // returns.
    auto clients = std::make_shared<HttpClients>();

    d.add("createClient", RunMode::at_once,
          [clients](const NoArgs&) { return Outcome::success(clients->create()); });
    d.add("httpRequest", RunMode::task, [clients](const RequestArgs& a) {
        // The client number is only checked for being known; the request itself is made from the
        // arguments and the site's address alone.
        if (!clients->contains(a.client)) return Outcome::failure("unknown HTTP client");
        return http_request(a.request, maker_site_url());
    });
    // Answers success without looking whether the number was known.
    d.add("dropClient", RunMode::at_once, [clients](const ClientArgs& a) {
        clients->drop(a.client);
        return Outcome::success();
    });
}

}  // namespace tamarel
