/*
 * Looks a command up by name, reads its arguments and gets one answer to its reply. Lookup and
 * argument reading happen on the calling thread, so an unknown name or a bad argument is answered
 * there at once. The resulting job holds its own parsed arguments and runs inline or on one of
 * four queues, as the command's mode says.
 */
#include "dispatcher.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace tamarel {

Dispatcher::Dispatcher(unsigned pool_threads) {
    // hardware_concurrency() may return 0 when the count is unknown; the floor of 2 covers that
    // and a single core, while 8 cores give 8 threads.
    if (pool_threads == 0) pool_threads = std::max(2u, std::thread::hardware_concurrency());
    pool_ = std::make_unique<WorkQueue>(pool_threads);
    serial_ = std::make_unique<WorkQueue>(1);
    pictures_ = std::make_unique<WorkQueue>(1);
    photos_ = std::make_unique<WorkQueue>(kPhotoWorkers);
}

void Dispatcher::run_guarded(const Job& job, Reply reply) {
    // A handler that throws must still answer its call, and only once.
    auto answered = std::make_shared<bool>(false);
    // All copies of `once` share the flag, so a handler that answers and then throws sends no
    // second answer from the catch blocks.
    Reply once = [reply, answered](Outcome o) {
        if (*answered) return;
        *answered = true;
        reply(std::move(o));
    };
    try {
        job(once);
    } catch (const std::exception& e) {
        once(Outcome::failure(e.what()));
    } catch (...) {
        once(Outcome::failure("unexpected failure"));
    }
}

void Dispatcher::dispatch(const std::string& name, const Json& args, const CallContext& ctx,
                          Reply reply) {
    auto it = commands_.find(name);
    if (it == commands_.end()) {
        reply(Outcome::failure("command " + name + " not found"));
        return;
    }
    ArgReader reader(args, name, ctx.window_label);
    Job job;
    try {
        job = it->second.bind(reader);
    } catch (const std::exception& e) {
        reader.refuse(e.what());
    }
    if (!job) {
        reply(Outcome::failure(reader.error()));
        return;
    }
    switch (it->second.mode) {
        case RunMode::at_once:
            run_guarded(job, std::move(reply));
            break;
        case RunMode::task:
            pool_->post([job, reply] { run_guarded(job, reply); });
            break;
        case RunMode::serial:
            serial_->post([job, reply] { run_guarded(job, reply); });
            break;
        case RunMode::pictures:
            pictures_->post([job, reply] { run_guarded(job, reply); });
            break;
        case RunMode::photos:
            photos_->post([job, reply] { run_guarded(job, reply); });
            break;
    }
}

}  // namespace tamarel
