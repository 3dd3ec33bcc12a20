#pragma once
// Opening a path below a directory descriptor without ever leaving it: no "..", no symbolic link
// anywhere on the way, whatever another program renames or links in the meantime. The kernel
// does this in one step with openat2(RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS); where that call is
// missing, the path is walked one component at a time with O_NOFOLLOW.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "core/unique_fd.hpp"

namespace zeku {

enum class ResolveMode {
  automatic,       // openat2 where the kernel has it, the component walk elsewhere
  component_walk,  // always the walk (what a kernel without openat2 gets)
};

// A value or the errno of the call that failed.
template <class T>
class SysResult {
 public:
  SysResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  static SysResult error_code(int code) { return SysResult(code); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  int error() const { return std::get<1>(state_); }

 private:
  explicit SysResult(int code) : state_(std::in_place_index<1>, code) {}
  std::variant<T, int> state_;
};

template <class T>
SysResult<T> sys_error(int code) {
  return SysResult<T>::error_code(code);
}

// `relative` holds plain names only (no "." or ".." components, no root); empty means `dir`
// itself. `flags` are open(2) flags; O_CLOEXEC is always added. A link on the way fails with
// ELOOP.
SysResult<UniqueFd> open_beneath(int dir, const std::filesystem::path& relative, int flags, mode_t mode,
                                 ResolveMode resolve);

// The folder holding the last name of `relative`, opened for reading, and that last name
// (empty when `relative` is empty).
struct ParentAndName {
  UniqueFd parent;
  std::string name;
};
SysResult<ParentAndName> open_parent_beneath(int dir, const std::filesystem::path& relative, ResolveMode resolve);

// Whether this kernel offers openat2.
bool openat2_available();

}  // namespace zeku
