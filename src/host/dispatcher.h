#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "arg_reader.h"
#include "outcome.h"
#include "work_queue.h"

namespace tamarel {

// Where a command runs: on the receiving thread before the next message
// (at_once), on the worker pool (task), on the single queue that keeps the
// SQL store's calls in arrival order (serial), or on the single worker that
// decodes pictures (pictures), so that a store call never waits behind a
// photograph and two decodings never hold their memory at the same time.
// A batch of photos (photos) goes to a pair of workers of its own: both
// cores work through it, and neither the pool's file calls nor a single
// import wait behind a hundred thumbnails.
enum class RunMode { at_once, task, serial, pictures, photos };

// Two at a time whatever the cores: a school laptop has two to four, and
// each decoding may hold up to kMaxDecoderMemory for a hostile file.
inline constexpr unsigned kPhotoWorkers = 2;

// Who sent a call. The window label is empty for the command runner.
struct CallContext {
    std::string window_label;
};

using Reply = std::function<void(Outcome)>;

namespace detail {

// The argument struct a command function takes as its first parameter.
template <class F>
struct FirstParam : FirstParam<decltype(&F::operator())> {};
template <class R, class A, class... Rest>
struct FirstParam<R (*)(A, Rest...)> {
    using type = std::remove_cvref_t<A>;
};
template <class C, class R, class A, class... Rest>
struct FirstParam<R (C::*)(A, Rest...) const> {
    using type = std::remove_cvref_t<A>;
};
template <class C, class R, class A, class... Rest>
struct FirstParam<R (C::*)(A, Rest...)> {
    using type = std::remove_cvref_t<A>;
};

}  // namespace detail

// The command table. A command is a name, where it runs, and a function of
// its argument struct; the struct reads itself (`static X read(ArgReader&)`),
// so a registration is one line and argument faults are worded only by the
// reader.
class Dispatcher {
  public:
    explicit Dispatcher(unsigned pool_threads = 0);

    // A command that answers when its function returns: Outcome(const X&).
    template <class Run>
    void add(const std::string& name, RunMode mode, Run run) {
        using Args = typename detail::FirstParam<Run>::type;
        bind<Args>(name, mode,
                   [run = std::move(run)](const Args& a, Reply reply) { reply(run(a)); });
    }

    // A command that answers later through its reply (a dialog):
    // void(const X&, Reply).
    template <class Run>
    void add_async(const std::string& name, RunMode mode, Run run) {
        using Args = typename detail::FirstParam<Run>::type;
        bind<Args>(name, mode, std::move(run));
    }

    bool has(const std::string& name) const { return commands_.count(name) != 0; }
    // Where a registered command runs.
    RunMode mode(const std::string& name) const { return commands_.at(name).mode; }

    // Answers every call exactly once through `reply`, possibly from a worker
    // thread for tasks; callers that need the answer on their own thread
    // marshal it inside `reply`.
    void dispatch(const std::string& name, const Json& args, const CallContext& ctx, Reply reply);

  private:
    using Job = std::function<void(Reply)>;
    struct Entry {
        RunMode mode;
        // Reads the arguments; a null job means the reader failed.
        std::function<Job(ArgReader&)> bind;
    };

    template <class Args, class Action>
    void bind(const std::string& name, RunMode mode, Action action) {
        auto shared = std::make_shared<Action>(std::move(action));
        commands_[name] = Entry{mode, [shared](ArgReader& reader) -> Job {
                                    Args parsed = Args::read(reader);
                                    if (reader.failed()) return nullptr;
                                    return [parsed = std::move(parsed), shared](Reply reply) {
                                        (*shared)(parsed, std::move(reply));
                                    };
                                }};
    }

    static void run_guarded(const Job& job, Reply reply);

    std::map<std::string, Entry> commands_;
    std::unique_ptr<WorkQueue> pool_;
    std::unique_ptr<WorkQueue> serial_;
    std::unique_ptr<WorkQueue> pictures_;
    std::unique_ptr<WorkQueue> photos_;
};

}  // namespace tamarel
