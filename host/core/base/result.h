// Host failures as values: what was attempted, on what, and why it failed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace trovix {

struct Error {
    // What was attempted, in English marked N_() where it is written:
    // "Cannot open table", "Cannot start". message() gives it in the
    // user's language, so that code may compare and pass it on as written.
    std::string op;
    std::string subject;  // the DOS path, table name or program concerned
    std::string reason;   // the OS or SQLite explanation, in plain words of the user's language

    // One line for the status line: "Cannot open table :Ostrel:DIRS.DB: not a Trovix table".
    std::string message() const;
};

// A value or the Error that prevented it. Nothing in the host throws across
// the engine boundary; callers that cannot handle an Error hand it to
// Host::report.
template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(v_); }
    T& value() & { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : e_(std::move(error)) {}

    bool ok() const { return !e_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *e_; }

private:
    std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace trovix
