// Errors as values at every boundary that can fail for reasons outside the program.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zeku::sync {

struct Failure {
  std::string message;
};

template <class T>
class Outcome {
 public:
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T value() && { return std::move(std::get<0>(state_)); }
  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

using Status = Outcome<std::monostate>;
inline Status success() { return Status(std::monostate{}); }

}  // namespace zeku::sync
