#pragma once
// Ownership of GLib, GObject and boxed values: one reference per holder, dropped on destruction.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace zeku::gtk {

// Holds one strong reference to a GObject.
template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" return value). Floating
  // references are sunk, so widgets and other floating objects end up owned too.
  static GRef adopt(T* object) {
    if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
    return GRef(object);
  }
  // Adds a reference to an object owned elsewhere.
  static GRef retain(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GRef(object);
  }

  GRef(const GRef& other) : object_(other.object_) {
    if (object_ != nullptr) g_object_ref(object_);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() {
    if (object_ != nullptr) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// unique_ptr for C values with a free function: CPtr<GError, g_error_free>.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* value) const {
    Free(value);
  }
};

template <class T, auto Free>
using CPtr = std::unique_ptr<T, FreeWith<Free>>;

using ErrorPtr = CPtr<GError, g_error_free>;
using CharPtr = CPtr<gchar, g_free>;

// Data handed to a C callback that frees it through a destroy notify. Ownership leaves C++ here
// and comes back in `reclaim`.
template <class T>
gpointer hand_over(std::unique_ptr<T> value) {
  return value.release();
}

template <class T>
std::unique_ptr<T> reclaim(gpointer data) {
  return std::unique_ptr<T>(static_cast<T*>(data));
}

template <class T>
void destroy_handed_over(gpointer data) {
  reclaim<T>(data);
}

// For g_signal_connect_data: frees the handler's data when the connection ends.
template <class T>
void destroy_handed_over_closure(gpointer data, GClosure*) {
  reclaim<T>(data);
}

}  // namespace zeku::gtk
