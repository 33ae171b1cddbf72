#include "dispatcher.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>

namespace tamarel {

ArgReader::ArgReader(const Json& args, std::string command)
    : args_(args), command_(std::move(command)) {}

void ArgReader::fail(const char* name, const std::string& why) {
    if (failed_) return;
    failed_ = true;
    error_ = "invalid args `" + std::string(name) + "` for command `" + command_ + "`: " + why;
}

const Json* ArgReader::find(const char* name, bool required) {
    if (args_.is_object()) {
        auto it = args_.find(name);
        if (it != args_.end()) return &*it;
    }
    if (required) fail(name, "missing required key " + std::string(name));
    return nullptr;
}

std::string ArgReader::text(const char* name) {
    const Json* v = find(name, true);
    if (!v) return {};
    if (!v->is_string()) {
        fail(name, "expected a text");
        return {};
    }
    return v->get<std::string>();
}

bool ArgReader::boolean(const char* name) {
    const Json* v = find(name, true);
    if (!v) return false;
    if (!v->is_boolean()) {
        fail(name, "expected a boolean");
        return false;
    }
    return v->get<bool>();
}

double ArgReader::number(const char* name) {
    const Json* v = find(name, true);
    if (!v) return 0;
    if (!v->is_number()) {
        fail(name, "expected a number");
        return 0;
    }
    return v->get<double>();
}

std::int64_t ArgReader::integer(const char* name) {
    const Json* v = find(name, true);
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        double d = v->get<double>();
        if (std::trunc(d) == d && std::abs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    fail(name, "expected a whole number");
    return 0;
}

Json ArgReader::array(const char* name) {
    const Json* v = find(name, true);
    if (!v) return Json::array();
    if (!v->is_array()) {
        fail(name, "expected an array");
        return Json::array();
    }
    return *v;
}

Json ArgReader::object(const char* name) {
    const Json* v = find(name, true);
    if (!v) return Json::object();
    if (!v->is_object()) {
        fail(name, "expected an object");
        return Json::object();
    }
    return *v;
}

Json ArgReader::any(const char* name) {
    const Json* v = find(name, true);
    return v ? *v : Json();
}

std::optional<std::string> ArgReader::optional_text(const char* name) {
    const Json* v = find(name, false);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) {
        fail(name, "expected a text");
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<bool> ArgReader::optional_boolean(const char* name) {
    const Json* v = find(name, false);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_boolean()) {
        fail(name, "expected a boolean");
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<double> ArgReader::optional_number(const char* name) {
    const Json* v = find(name, false);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_number()) {
        fail(name, "expected a number");
        return std::nullopt;
    }
    return v->get<double>();
}

Json ArgReader::optional_object(const char* name) {
    const Json* v = find(name, false);
    if (!v || v->is_null()) return Json();
    if (!v->is_object()) {
        fail(name, "expected an object");
        return Json();
    }
    return *v;
}

Dispatcher::Dispatcher(unsigned pool_threads) {
    if (pool_threads == 0) pool_threads = std::max(2u, std::thread::hardware_concurrency());
    pool_ = std::make_unique<WorkQueue>(pool_threads);
    serial_ = std::make_unique<WorkQueue>(1);
}

void Dispatcher::run_guarded(const Job& job, Reply reply) {
    // A handler that throws must still answer its call, and only once.
    auto answered = std::make_shared<bool>(false);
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
    std::string error;
    Job job;
    try {
        job = it->second.bind(args, ctx, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!job) {
        reply(Outcome::failure(error));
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
    }
}

}  // namespace tamarel
