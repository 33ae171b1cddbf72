// The host services the pages call by operation name: files, paths, events,
// the desktop's opener, process, HTTP and logging. Parsing of arguments stays
// here; the services themselves live in src/host.
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_paths.h"
#include "command_table.h"
#include "file_services.h"
#include "http_client.h"
#include "log.h"
#include "path_services.h"
#include "system_opener.h"

namespace tamarel {

namespace {

// The same wording as the dispatcher's own argument errors, for faults found
// inside nested values.
std::string argument_error(const std::string& command, const char* name, const std::string& why) {
    // argument_error("join", "paths", "expected an array of texts") gives "invalid args `paths`
    // for command `join`: expected an array of texts".
    return "invalid args `" + std::string(name) + "` for command `" + command + "`: " + why;
}

// Reads `key` of an `options` object as a base directory number.
std::optional<long long> base_directory_option(const Json& options, const char* key,
                                               const std::string& command, std::string& error) {
    // No `options` object, no such key and an explicit null all mean that no base was given, and
    // none of them is an error. Only a value of the wrong type is a fault.
    if (!options.is_object()) return std::nullopt;
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) {
        // The first fault wins: a message already in `error` stays. The empty answer looks the
        // same as an absent option, so callers must test `error` before they act on it.
        if (error.empty()) error = argument_error(command, key, "expected a whole number");
        return std::nullopt;
    }
    return it->get<long long>();
}

// Keeps the contract of base_directory_option: absent or null is empty without a fault, a wrong
// type is empty with one. As callers pass the same `error` to both, a bad `dir` read first hides a
// bad `recursive`.
std::optional<bool> boolean_option(const Json& options, const char* key, const std::string& command,
                                   std::string& error) {
    if (!options.is_object()) return std::nullopt;
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return std::nullopt;
    if (!it->is_boolean()) {
        if (error.empty()) error = argument_error(command, key, "expected a boolean");
        return std::nullopt;
    }
    return it->get<bool>();
}

// A path of the file services, resolved against its base directory. Answers
// the absolute path, or fills `failure`.
std::optional<std::string> resolved(const std::string& path, std::optional<long long> base,
                                    Outcome& failure) {
    // `failure` is written only when resolving fails, so a caller may return it only after an
    // empty answer.
    Outcome outcome = resolve_against_base(path, base);
    if (!outcome.ok()) {
        failure = outcome;
        return std::nullopt;
    }
    return outcome.value().get<std::string>();
}

// Faults inside `options` travel with the values, because the reader sees only the outer
// arguments. While `error` is not empty, `path` and `dir` must not be used.
struct PathArgs {
    std::string path;
    std::optional<long long> dir;
    std::string error;  // a fault inside `options`: the command runs nothing
};

// Builds a reader for one command instead of reading at once, as the command's name is needed in
// the error text. The name is captured by copy, since the returned function outlives this call.
std::function<PathArgs(ArgReader&)> path_args(const std::string& command) {
    return [command](ArgReader& r) {
        PathArgs a;
        a.path = r.text("path");
        a.dir = base_directory_option(r.optional_object("options"), "dir", command, a.error);
        return a;
    };
}

// Runs `action` on the resolved path unless the arguments were faulty.
template <class Action>
Outcome with_resolved(const PathArgs& a, Action action) {
    // Argument faults are answered before the path is resolved, so `action` never runs on
    // half-read arguments.
    if (!a.error.empty()) return Outcome::failure(a.error);
    // This success is only a starting value: when `path` comes back empty, resolved() has already
    // replaced it with the real failure.
    Outcome failure = Outcome::success();
    auto path = resolved(a.path, a.dir, failure);
    return path ? action(*path) : failure;
}

// Each handler here resolves its paths first, so the file services receive the resolved path and
// never the page's own text. A new file command should go through with_resolved or, with several
// paths, through resolved.
void register_file_commands(Dispatcher& d) {
    d.add<PathArgs>("readTextFile", RunMode::at_once, path_args("readTextFile"),
                    [](const PathArgs& a, const CallContext&) {
                        return with_resolved(
                            a, [](const std::string& p) { return read_text_file(p); });
                    });

    // The fault of `contents` is stored in `target.error` too, so the single check in
    // with_resolved covers both the path and the bytes.
    struct WriteArgs {
        PathArgs target;
        std::string bytes;
    };
    d.add<WriteArgs>(
        "writeFile", RunMode::at_once,
        [](ArgReader& r) {
            WriteArgs a;
            // The reader is built and called at once on the same `r`; it takes `path` and
            // `options`, which leaves `contents` to be read here.
            a.target = path_args("writeFile")(r);
            Json contents = r.array("contents");
            a.bytes.reserve(contents.size());
            for (const auto& byte : contents) {
                // The type is tested first so that the range is only asked of whole numbers. 0 and
                // 255 pass; -1, 256 and 65.5 are refused before the cast below could change them.
                if (!byte.is_number_integer() || byte.get<long long>() < 0 ||
                    byte.get<long long>() > 255) {
                    // A fault already found in `options` is kept in preference to this one.
                    if (a.target.error.empty())
                        a.target.error =
                            argument_error("writeFile", "contents", "expected an array of bytes");
                    // `bytes` may now hold the elements before the bad one. They are never
                    // written, because the error stops the handler first.
                    break;
                }
                // The cast keeps the bit pattern: 200 may be a negative char, yet it is still
                // written as the byte 200.
                a.bytes.push_back(static_cast<char>(byte.get<int>()));
            }
            return a;
        },
        [](const WriteArgs& a, const CallContext&) {
            return with_resolved(a.target,
                                 [&](const std::string& p) { return write_file(p, a.bytes); });
        });

    struct CreateDirArgs {
        PathArgs target;
        bool recursive = false;
    };
    d.add<CreateDirArgs>(
        "createDir", RunMode::at_once,
        [](ArgReader& r) {
            CreateDirArgs a;
            a.target = path_args("createDir")(r);
            // `options` is read a second time because path_args takes only `dir` from it and does
            // not hand the object back.
            Json options = r.optional_object("options");
            a.recursive =
                boolean_option(options, "recursive", "createDir", a.target.error).value_or(false);
            return a;
        },
        [](const CreateDirArgs& a, const CallContext&) {
            return with_resolved(a.target,
                                 [&](const std::string& p) { return create_dir(p, a.recursive); });
        });

    // Both paths share one `dir`, so a rename cannot name two different base directories.
    struct RenameArgs {
        std::string old_path;
        std::string new_path;
        std::optional<long long> dir;
        std::string error;
    };
    d.add<RenameArgs>(
        "renameFile", RunMode::at_once,
        [](ArgReader& r) {
            RenameArgs a;
            a.old_path = r.text("oldPath");
            a.new_path = r.text("newPath");
            a.dir =
                base_directory_option(r.optional_object("options"), "dir", "renameFile", a.error);
            return a;
        },
        [](const RenameArgs& a, const CallContext&) {
            // with_resolved handles one path only, so its check and its order are repeated here
            // for two.
            if (!a.error.empty()) return Outcome::failure(a.error);
            Outcome failure = Outcome::success();
            auto from = resolved(a.old_path, a.dir, failure);
            if (!from) return failure;
            // Both ends are resolved before anything is renamed: a bad new path leaves the old
            // file where it was.
            auto to = resolved(a.new_path, a.dir, failure);
            if (!to) return failure;
            return rename_file(*from, *to);
        });

    // A path that cannot be resolved answers a failure, not a plain "does not exist".
    d.add<PathArgs>(
        "exists", RunMode::at_once, path_args("exists"), [](const PathArgs& a, const CallContext&) {
            return with_resolved(a, [](const std::string& p) { return path_exists(p); });
        });
}

void register_path_commands(Dispatcher& d) {
    // Unlike in the file commands, the directory number is a required argument of its own here,
    // not an entry of `options`.
    struct ResolveArgs {
        std::string path;
        long long directory = 0;
    };
    d.add<ResolveArgs>(
        "resolvePath", RunMode::at_once,
        [](ArgReader& r) {
            return ResolveArgs{r.text("path"), r.integer("directory")};
        },
        [](const ResolveArgs& a, const CallContext&) { return resolve_path(a.path, a.directory); });

    struct JoinArgs {
        std::vector<std::string> paths;
        std::string error;
    };
    d.add<JoinArgs>(
        "join", RunMode::at_once,
        [](ArgReader& r) {
            JoinArgs a;
            for (const auto& part : r.array("paths")) {
                // The first part that is not a text ends the reading. The parts collected before
                // it are dropped, as the handler answers the error without joining. An empty array
                // is no fault and reaches join_paths as an empty list.
                if (!part.is_string()) {
                    a.error = argument_error("join", "paths", "expected an array of texts");
                    break;
                }
                a.paths.push_back(part.get<std::string>());
            }
            return a;
        },
        [](const JoinArgs& a, const CallContext&) {
            if (!a.error.empty()) return Outcome::failure(a.error);
            return Outcome::success(join_paths(a.paths));
        });

    // The extension is taken from the text as given: no base directory is read and nothing is
    // resolved.
    struct TextArg {
        std::string path;
    };
    d.add<TextArg>(
        "extname", RunMode::at_once, [](ArgReader& r) { return TextArg{r.text("path")}; },
        [](const TextArg& a, const CallContext&) { return extension_name(a.path); });
}

// Event names travel into page scripts and listener tables: keep them plain.
bool valid_event_name(const std::string& name) {
    // The loop below would accept an empty name, having no character to refuse.
    if (name.empty()) return false;
    // std::isalnum is undefined for negative values other than EOF, which a plain char above 127
    // can be; unsigned char avoids that.
    for (unsigned char c : name) {
        // "menu:open-file" passes; "menu open" fails at the blank.
        bool plain = std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
        if (!plain) return false;
    }
    return true;
}

// Only `hooks.emit` is copied into a handler, so `hooks` itself need not outlive this call.
void register_event_and_process_commands(Dispatcher& d, const HostHooks& hooks) {
    struct EmitArgs {
        std::string event;
        Json payload;
    };
    d.add<EmitArgs>(
        "emit", RunMode::at_once,
        [](ArgReader& r) {
            return EmitArgs{r.text("event"), r.any("payload")};
        },
        [emit = hooks.emit](const EmitArgs& a, const CallContext& ctx) {
            // The name is checked before the hook is called, so a refused event reaches no
            // listener.
            if (!valid_event_name(a.event))
                return Outcome::failure(
                    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`");
            // Without a hook the event is dropped and the page is still told of success. The
            // calling window's label goes along as the third argument.
            if (emit) emit(a.event, a.payload, ctx.window_label);
            return Outcome::success();
        });

    struct OpenArgs {
        std::string address;
        // Read only so that its presence can be refused; the value is never used.
        std::optional<std::string> with;
    };
    d.add<OpenArgs>(
        "open", RunMode::at_once,
        [](ArgReader& r) {
            return OpenArgs{r.text("path"), r.optional_text("with")};
        },
        [](const OpenArgs& a, const CallContext&) {
            // Only the desktop's default handler is allowed, never a named program.
            if (a.with) return Outcome::failure("opening with a chosen program is not allowed");
            return open_address(a.address);
        });

    d.add<NoArgs>("relaunch", RunMode::at_once, no_args,
                  [](const NoArgs&, const CallContext&) { return relaunch_program(); });
    d.add<NoArgs>("getAppVersion", RunMode::at_once, no_args,
                  [](const NoArgs&, const CallContext&) { return Outcome::success(kAppVersion); });
    d.add<NoArgs>("platform", RunMode::at_once, no_args,
                  [](const NoArgs&, const CallContext&) { return Outcome::success("linux"); });
}

void register_http_commands(Dispatcher& d) {
    // The handlers below share this one registry. Each holds a shared_ptr copy, so it lives as
    // long as the last of them.
    auto clients = std::make_shared<HttpClients>();

    d.add<NoArgs>("createClient", RunMode::at_once, no_args,
                  [clients](const NoArgs&, const CallContext&) {
                      // The page must send this value back as `client` in httpRequest and
                      // dropClient.
                      return Outcome::success(clients->create());
                  });

    struct RequestArgs {
        long long client = 0;
        HttpRequest request;
        std::string error;
    };
    d.add<RequestArgs>(
        "httpRequest", RunMode::task,
        [](ArgReader& r) {
            RequestArgs a;
            a.client = r.integer("client");
            Json options = r.object("options");
            // Stops before the nested reader is set on an `options` that could not be read.
            if (r.failed()) return a;
            // A second reader for the fields inside `options`. It keeps its own failure state,
            // which is why `o` is asked again at the end.
            ArgReader o(options, "httpRequest");
            a.request.url = o.text("url");
            a.request.method = o.optional_text("method").value_or("GET");
            a.request.timeout_seconds = o.optional_number("timeout").value_or(30);
            auto type = o.optional_number("responseType").value_or(1);
            // The number is compared before the cast, so a value outside the three never becomes a
            // ResponseType.
            if (type == 1 || type == 2 || type == 3)
                a.request.response_type = static_cast<ResponseType>(static_cast<int>(type));
            else
                a.error = argument_error("httpRequest", "responseType", "expected 1, 2 or 3");
            for (const char* key : {"headers", "query"}) {
                Json values = o.optional_object(key);
                if (values.is_null()) continue;
                // Comparing as std::string compares the letters; two const char* would compare
                // addresses.
                auto& target = std::string(key) == "headers" ? a.request.headers : a.request.query;
                for (const auto& [name, value] : values.items()) {
                    if (!value.is_string()) {
                        a.error = argument_error("httpRequest", key, "expected texts");
                        // Leaves only the inner loop: after a bad header the query is still read,
                        // and a fault there replaces this message.
                        break;
                    }
                    target[name] = value.get<std::string>();
                }
            }
            // A null body counts as none; any other value refuses the whole request.
            if (options.contains("body") && !options["body"].is_null())
                a.error = "a request body is not supported";
            // Faults are assigned in turn and the last one stands, so the reader's own error
            // outranks those above, such as an unsupported body.
            if (o.failed()) a.error = o.error();
            return a;
        },
        [clients](const RequestArgs& a, const CallContext&) {
            if (!a.error.empty()) return Outcome::failure(a.error);
            // The client is only checked for existence; the request below is sent without it.
            if (!clients->contains(a.client)) return Outcome::failure("unknown HTTP client");
            return http_request(a.request, maker_site_url());
        });

    struct DropArgs {
        long long client = 0;
    };
    d.add<DropArgs>(
        "dropClient", RunMode::at_once, [](ArgReader& r) { return DropArgs{r.integer("client")}; },
        [clients](const DropArgs& a, const CallContext&) {
            // The id is not looked up first, so an unknown one is not reported to the page as an
            // error.
            clients->drop(a.client);
            return Outcome::success();
        });
}

void register_log_command(Dispatcher& d) {
    struct LogArgs {
        long long level = 0;
        std::string message;
        std::optional<std::string> location;
    };
    d.add<LogArgs>(
        "plugin:log|log", RunMode::at_once,
        [](ArgReader& r) {
            return LogArgs{r.integer("level"), r.text("message"), r.optional_text("location")};
        },
        [](const LogArgs& a, const CallContext&) {
            // The range is tested on the wide number, before the cast to int: 4294967297 is
            // refused here instead of possibly wrapping to 1.
            if (a.level < log::trace || a.level > log::error)
                return Outcome::failure(
                    argument_error("plugin:log|log", "level", "expected a level from 1 to 5"));
            log::write(static_cast<int>(a.level), a.location.value_or("webview"), a.message);
            return Outcome::success();
        });
}

}  // namespace

// Only the event group needs the hooks; the other groups work from the dispatcher alone.
void register_service_commands(Dispatcher& dispatcher, const HostHooks& hooks) {
    register_file_commands(dispatcher);
    register_path_commands(dispatcher);
    register_event_and_process_commands(dispatcher, hooks);
    register_http_commands(dispatcher);
    register_log_command(dispatcher);
}

}  // namespace tamarel
