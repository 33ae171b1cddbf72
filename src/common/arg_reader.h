#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"

namespace tamarel {

// Reads the named arguments of one call. Every fault of the call is kept
// here: the first missing or mistyped argument, or a check of the argument
// struct itself, is remembered with the dispatcher's wording, and the call
// then answers that error and runs nothing. A reader of an object argument
// shares its parent's failure, so a fault deep inside `options` fails the
// whole call the same way.
class ArgReader {
  public:
    // `window` is the label of the window that sent the call, empty for the
    // command runner.
    ArgReader(const Json& args, std::string command, std::string window = {});

    std::string text(const char* name);
    // A text naming a file. The system reads a path only up to a NUL
    // character, so a path holding one would name another file than the one
    // the page sent: it is refused.
    std::string path(const char* name);
    // The same, and absolute: a relative path would depend on the folder the
    // program happened to be started from.
    std::string absolute_path(const char* name);
    bool boolean(const char* name);
    double number(const char* name);
    std::int64_t integer(const char* name);
    Json array(const char* name);
    std::vector<std::string> text_array(const char* name);
    // Present with any value, null included.
    Json any(const char* name);

    // Absent or null gives nullopt; any other type than the one asked fails.
    std::optional<std::string> optional_text(const char* name);
    std::optional<bool> optional_boolean(const char* name);
    std::optional<double> optional_number(const char* name);
    std::optional<std::int64_t> optional_integer(const char* name);
    // True when `name` is there with a value other than null.
    bool present(const char* name) const;

    // The reader of an object argument. An absent or null optional object
    // reads as an empty one.
    ArgReader object(const char* name);
    ArgReader optional_object(const char* name);

    // The arguments this reader looks at (an object, or null for a call that
    // sent none).
    const Json& json() const { return *args_; }
    const std::string& window() const { return state_->window; }

    // A fault found by the argument struct's own checks.
    void fail(const char* name, const std::string& why);
    // A fault whose text is not about one argument's type.
    void refuse(std::string message);

    bool failed() const { return state_->failed; }
    const std::string& error() const { return state_->error; }

  private:
    struct State {
        std::string command;
        std::string window;
        bool failed = false;
        std::string error;
    };
    ArgReader(const Json& args, std::shared_ptr<State> state);

    const Json* find(const char* name, bool required);
    ArgReader nested(const char* name, bool required);

    const Json* args_;
    std::shared_ptr<State> state_;
};

// The argument struct of the commands that take none.
struct NoArgs {
    static NoArgs read(ArgReader&) { return {}; }
};

}  // namespace tamarel
