// Result: a value or the description of why there is none. Returned by
// operations that can fail on their input (decoding, decryption, network
// exchanges); they never throw.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace engine {

template <class T>
class [[nodiscard]] Result {
 public:
  static Result Ok(T value) {
    Result r;
    r.value_.emplace(std::move(value));
    return r;
  }
  static Result Error(std::string description) {
    Result r;
    r.error_ = std::move(description);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(*value_);
  }
  // Why there is no value; empty when ok().
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace engine
