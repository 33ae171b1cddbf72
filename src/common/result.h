#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tamarel {

using Json = nlohmann::json;

// A value or the description of why there is none. Inside a module failures
// travel as values; a command's answer is a Result<Json> (`Outcome`), and only
// the channel turns its error into the page's rejection.
template <class T>
class Result {
  public:
    // Implicit for a module's own values; a bare JSON value must say
    // `Outcome::success`, since almost anything converts to JSON.
    explicit(std::is_same_v<T, Json>) Result(T value) : state_(std::move(value)) {}
    static Result success(T value = T()) { return Result(std::move(value)); }
    static Result failure(std::string description) {
        return Result(Failure{std::move(description)});
    }

    bool ok() const { return state_.index() == 0; }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const std::string& error() const { return std::get<1>(state_).description; }

  private:
    struct Failure {
        std::string description;
    };
    explicit Result(Failure failure) : state_(std::move(failure)) {}

    std::variant<T, Failure> state_;
};

// A step that either succeeds or says why it failed.
template <>
class Result<void> {
  public:
    static Result success() { return Result(); }
    static Result failure(std::string description) { return Result(std::move(description)); }

    bool ok() const { return !failed_; }
    const std::string& error() const { return error_; }

  private:
    Result() = default;
    explicit Result(std::string description) : failed_(true), error_(std::move(description)) {}

    bool failed_ = false;
    std::string error_;
};

using Status = Result<void>;

// The answer of one command: a JSON value or an error text.
using Outcome = Result<Json>;

}  // namespace tamarel
