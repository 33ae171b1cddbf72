/*
 * Turns the JSON arguments of a call into typed values without throwing on a wrong type. Getters
 * look their key up with find(), check the type, and on a mismatch record a fault and return a
 * neutral value such as 0 or an empty text. A caller can thus read all its arguments in a row, but
 * must test failed() before it uses them.
 */
#include "arg_reader.h"

#include <cmath>

namespace tamarel {

namespace {

// Static because a reader keeps only a pointer to its JSON; a local object would be gone once
// nested() returned.
const Json& empty_object() {
    static const Json empty = Json::object();
    return empty;
}

// JSON has one number type: a whole number may arrive written as 21.0.
std::optional<std::int64_t> whole_number(const Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 21.0 gives 21 and 21.5 gives nothing. The bound lies just under 2^53, up to which a
        // double holds each whole number exactly; it also keeps infinity and values too large for
        // the cast out, and NaN fails the first comparison.
        if (std::trunc(d) == d && std::abs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

}  // namespace

// Only the address of `args` is kept, so the JSON must outlive this reader and those made from it.
ArgReader::ArgReader(const Json& args, std::string command, std::string window)
    : args_(&args), state_(std::make_shared<State>()) {
    state_->command = std::move(command);
    state_->window = std::move(window);
}

ArgReader::ArgReader(const Json& args, std::shared_ptr<State> state)
    : args_(&args), state_(std::move(state)) {}

void ArgReader::fail(const char* name, const std::string& why) {
    refuse("invalid args `" + std::string(name) + "` for command `" + state_->command +
           "`: " + why);
}

void ArgReader::refuse(std::string message) {
    // The first fault wins; later ones are often mere consequences of it.
    if (state_->failed) return;
    state_->failed = true;
    state_->error = std::move(message);
}

// A key holding null counts as found, so each getter decides what null means. Arguments that are
// not an object read as having no keys. The pointer returned leads into the caller's JSON.
const Json* ArgReader::find(const char* name, bool required) {
    if (args_->is_object()) {
        auto it = args_->find(name);
        if (it != args_->end()) return &*it;
    }
    if (required) fail(name, "missing required key " + std::string(name));
    return nullptr;
}

// Records no fault, so it can be asked about a key before choosing how to read it.
bool ArgReader::present(const char* name) const {
    if (!args_->is_object()) return false;
    auto it = args_->find(name);
    return it != args_->end() && !it->is_null();
}

std::string ArgReader::text(const char* name) {
    const Json* v = find(name, true);
    if (v && v->is_string()) return v->get<std::string>();
    if (v) fail(name, "expected a text");
    return {};
}

std::string ArgReader::path(const char* name) {
    std::string value = text(name);
    // When text() has failed, the value is empty and this test adds nothing. A refused path is
    // still returned, which is why failed() has to be checked.
    if (value.find('\0') != std::string::npos) fail(name, "a path cannot hold a NUL character");
    return value;
}

std::string ArgReader::absolute_path(const char* name) {
    std::string value = path(name);
    // failed() also covers faults of earlier arguments. Skipping the test then loses nothing, as a
    // second fault would be dropped anyway.
    if (!failed() && (value.empty() || value.front() != '/'))
        fail(name, "expected an absolute path");
    return value;
}

bool ArgReader::boolean(const char* name) {
    const Json* v = find(name, true);
    if (v && v->is_boolean()) return v->get<bool>();
    // Without a value, find() has already recorded the missing key; only a wrong type is left to
    // report.
    if (v) fail(name, "expected a boolean");
    return false;
}

double ArgReader::number(const char* name) {
    const Json* v = find(name, true);
    if (v && v->is_number()) return v->get<double>();
    if (v) fail(name, "expected a number");
    return 0;
}

std::int64_t ArgReader::integer(const char* name) {
    const Json* v = find(name, true);
    if (!v) return 0;
    if (auto whole = whole_number(*v)) return *whole;
    fail(name, "expected a whole number");
    return 0;
}

Json ArgReader::array(const char* name) {
    const Json* v = find(name, true);
    if (v && v->is_array()) return *v;
    if (v) fail(name, "expected an array");
    return Json::array();
}

std::vector<std::string> ArgReader::text_array(const char* name) {
    std::vector<std::string> texts;
    // On a fault array() returns an empty array, so the loop does not run and the result is an
    // empty list.
    for (const auto& item : array(name)) {
        if (!item.is_string()) {
            fail(name, "expected an array of texts");
            // One wrong item discards the whole list: ["a", 1] gives an empty list, not ["a"].
            return {};
        }
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

Json ArgReader::any(const char* name) {
    const Json* v = find(name, true);
    // A missing key and a null value both come back as null; only failed() tells them apart.
    return v ? *v : Json();
}

std::optional<std::string> ArgReader::optional_text(const char* name) {
    const Json* v = find(name, false);
    if (!v || v->is_null()) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    fail(name, "expected a text");
    return std::nullopt;
}

std::optional<bool> ArgReader::optional_boolean(const char* name) {
    const Json* v = find(name, false);
    if (!v || v->is_null()) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    fail(name, "expected a boolean");
    return std::nullopt;
}

std::optional<double> ArgReader::optional_number(const char* name) {
    const Json* v = find(name, false);
    if (!v || v->is_null()) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    fail(name, "expected a number");
    return std::nullopt;
}

std::optional<std::int64_t> ArgReader::optional_integer(const char* name) {
    const Json* v = find(name, false);
    if (!v || v->is_null()) return std::nullopt;
    if (auto whole = whole_number(*v)) return whole;
    fail(name, "expected a whole number");
    return std::nullopt;
}

ArgReader ArgReader::nested(const char* name, bool required) {
    const Json* v = find(name, required);
    if (v && v->is_object()) return ArgReader(*v, state_);
    // Null passes for an optional object but is a fault for a required one.
    if (v && !(v->is_null() && !required)) fail(name, "expected an object");
    // The empty object lets the caller go on reading. A required key asked of it is still reported
    // as missing, even when the object itself was optional.
    return ArgReader(empty_object(), state_);
}

ArgReader ArgReader::object(const char* name) { return nested(name, true); }

ArgReader ArgReader::optional_object(const char* name) { return nested(name, false); }

}  // namespace tamarel
