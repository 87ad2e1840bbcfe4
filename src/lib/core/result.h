// The value form of a fallible call: either what it made or the text of why it failed. The text
// is what the user (or the page, through the bridge) is told, so it is written to be read as is.
// Exceptions stay for start-up failures that end the program.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tonvela {

struct Error {
  std::string text;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only on a result that is ok.
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // Only on a result that failed.
  const std::string& error() const { return std::get<1>(state_).text; }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  std::variant<T, Error> state_;
};

// A call that makes nothing: ok, or the text of why it failed.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.text)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  std::string error_;
  bool failed_ = false;
};

using Status = Result<void>;

// The operating system's own words for an errno value, in the user's language where the system
// has them. Every system error text the host shows comes from here.
std::string system_error_text(int error_number);

}  // namespace tonvela
