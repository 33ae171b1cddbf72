#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "outcome.h"
#include "work_queue.h"

namespace tamarel {

// Where a command runs: on the receiving thread before the next message
// (at_once), on the worker pool (task), or on the single queue that keeps
// the SQL store's calls in arrival order (serial).
enum class RunMode { at_once, task, serial };

// Who sent a call. The window label is empty for the command runner.
struct CallContext {
    std::string window_label;
};

// Reads named arguments of one call. The first missing or mistyped argument
// is remembered; the dispatcher then answers that error and runs nothing.
class ArgReader {
  public:
    ArgReader(const Json& args, std::string command);

    std::string text(const char* name);
    bool boolean(const char* name);
    double number(const char* name);
    std::int64_t integer(const char* name);
    Json array(const char* name);
    Json object(const char* name);
    // Present with any value, null included.
    Json any(const char* name);
    // Absent or null gives nullopt; any other type than the one asked fails.
    std::optional<std::string> optional_text(const char* name);
    std::optional<bool> optional_boolean(const char* name);
    std::optional<double> optional_number(const char* name);
    Json optional_object(const char* name);  // null when absent

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

  private:
    const Json* find(const char* name, bool required);
    void fail(const char* name, const std::string& why);

    const Json& args_;
    std::string command_;
    bool failed_ = false;
    std::string error_;
};

using Reply = std::function<void(Outcome)>;

class Dispatcher {
  public:
    explicit Dispatcher(unsigned pool_threads = 0);

    // A command that answers when its function returns.
    template <class Args>
    void add(const std::string& name, RunMode mode, std::function<Args(ArgReader&)> parse,
             std::function<Outcome(const Args&, const CallContext&)> run) {
        add_async<Args>(name, mode, std::move(parse),
                        [run = std::move(run)](const Args& a, const CallContext& c, Reply reply) {
                            reply(run(a, c));
                        });
    }

    // A command that answers later through its reply (a dialog, a request).
    template <class Args>
    void add_async(const std::string& name, RunMode mode, std::function<Args(ArgReader&)> parse,
                   std::function<void(const Args&, const CallContext&, Reply)> run) {
        auto action = std::make_shared<std::function<void(const Args&, const CallContext&, Reply)>>(
            std::move(run));
        commands_[name] =
            Entry{mode,
                  [name, parse = std::move(parse), action](const Json& args, const CallContext& ctx,
                                                           std::string& error) -> Job {
                      ArgReader reader(args, name);
                      Args parsed = parse(reader);
                      if (reader.failed()) {
                          error = reader.error();
                          return nullptr;
                      }
                      return [parsed = std::move(parsed), ctx, action](Reply reply) {
                          (*action)(parsed, ctx, std::move(reply));
                      };
                  }};
    }

    bool has(const std::string& name) const { return commands_.count(name) != 0; }

    // Answers every call exactly once through `reply`, possibly from a worker
    // thread for tasks; callers that need the answer on their own thread
    // marshal it inside `reply`.
    void dispatch(const std::string& name, const Json& args, const CallContext& ctx, Reply reply);

  private:
    using Job = std::function<void(Reply)>;
    struct Entry {
        RunMode mode;
        std::function<Job(const Json&, const CallContext&, std::string&)> bind;
    };

    static void run_guarded(const Job& job, Reply reply);

    std::map<std::string, Entry> commands_;
    std::unique_ptr<WorkQueue> pool_;
    std::unique_ptr<WorkQueue> serial_;
};

// Argument struct of the commands that take none.
struct NoArgs {};
inline NoArgs no_args(ArgReader&) { return {}; }

}  // namespace tamarel
