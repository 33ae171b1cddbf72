#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tamarel {

// A value or the description of why there is none. Inside this room failures
// travel as values; only a command function turns them into its answer.
template <class T>
class Result {
  public:
    Result(T value) : state_(std::move(value)) {}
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
class Status {
  public:
    static Status success() { return Status(); }
    static Status failure(std::string description) { return Status(std::move(description)); }

    bool ok() const { return !failed_; }
    const std::string& error() const { return error_; }

  private:
    Status() = default;
    explicit Status(std::string description) : failed_(true), error_(std::move(description)) {}

    bool failed_ = false;
    std::string error_;
};

}  // namespace tamarel
