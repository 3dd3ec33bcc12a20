/*
 * Opens addresses with the desktop's default handler and reveals files in a file manager.
 * reveal_in_file_manager gets the session bus asynchronously and asks the FileManager1 service to
 * show the item. When the bus, the address or the call fails, it opens the parent folder instead.
 * The PendingReveal box travels through each callback as handed-over data, and every path ends by
 * calling `done` once.
 */
#include "gtk/opener.hpp"

#include <gio/gio.h>

#include <memory>

#include "gtk/gobject_ptr.hpp"

namespace zeku::gtk {

namespace {

// How long ShowItems may take before the fallback is used.
constexpr int kFileManagerTimeoutMs = 3000;

struct PendingReveal {
  std::string path;
  std::function<void(Status)> done;
};

// g_filename_to_uri accepts only absolute paths, so a relative one fails here.
Outcome<std::string> file_uri(const std::string& path) {
  GError* raw = nullptr;
  CharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
  ErrorPtr error(raw);
  if (!uri) return fail(error ? error->message : "cannot make an address of " + path);
  return std::string(uri.get());
}

void open_parent_folder(std::unique_ptr<PendingReveal> pending) {
  CharPtr parent(g_path_get_dirname(pending->path.c_str()));
  auto uri = file_uri(parent.get());
  // Opening the parent folder is the last resort; its result, or the address error, is what `done`
  // receives.
  pending->done(uri ? open_with_system(uri.value()) : Status(uri.failure()));
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  auto pending = reclaim<PendingReveal>(data);
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
  ErrorPtr error(raw);
  // Any D-Bus error, such as no service or a timeout, leads to the fallback; ErrorPtr frees the
  // error.
  if (reply == nullptr) return open_parent_folder(std::move(pending));
  g_variant_unref(reply);
  pending->done(success());
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto pending = reclaim<PendingReveal>(data);
  GError* raw = nullptr;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_finish(result, &raw));
  ErrorPtr error(raw);
  auto uri = file_uri(pending->path);
  if (!bus || !uri) return open_parent_folder(std::move(pending));

  // ShowItems takes an array of addresses and a startup id, here one address and an empty id.
  const gchar* uris[] = {uri.value().c_str(), nullptr};
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, on_shown,
                         hand_over(std::move(pending)));
}

}  // namespace

Status open_with_system(const std::string& uri) {
  GError* raw = nullptr;
  // A false return without an error falls back to a generic message below.
  const gboolean opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
  ErrorPtr error(raw);
  if (!opened) return fail(error ? error->message : "cannot open " + uri);
  return success();
}

void reveal_in_file_manager(const std::string& path, std::function<void(Status)> done) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus,
            hand_over(std::make_unique<PendingReveal>(PendingReveal{path, std::move(done)})));
}

}  // namespace zeku::gtk
