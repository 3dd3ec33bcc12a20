#include "gtk/downloads.hpp"

#include <glib/gstdio.h>

#include <filesystem>
#include <string>

#include "core/download_names.hpp"

namespace zeku::gtk {

namespace {

std::filesystem::path download_folder() {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Without a configured folder GLib answers nothing; the home's "Downloads" is what people expect.
  return special != nullptr ? std::filesystem::path(special) : std::filesystem::path(g_get_home_dir()) / "Downloads";
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const std::filesystem::path folder = download_folder();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    g_warning("downloads: cannot create the downloads folder");
    webkit_download_cancel(download);
    return TRUE;
  }
  const std::string name = unique_download_name(safe_download_name(suggested == nullptr ? "" : suggested),
                                                [&](const std::string& candidate) {
                                                  return g_file_test((folder / candidate).c_str(), G_FILE_TEST_EXISTS);
                                                });
  // Should a file appear under that name meanwhile, the download fails instead of replacing it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, (folder / name).c_str());
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer) {
  g_warning("downloads: %s", error != nullptr ? error->message : "failed");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void save_downloads_to_download_folder(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace zeku::gtk
