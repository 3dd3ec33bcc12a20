/*
 * Routes each WebKit download through a private staging folder and then into the downloads folder.
 * Once the context's download-started handler is connected, every download gets three handlers.
 * decide-destination points the download at a random name in staging and attaches a Saving record
 * to it. failed marks that record, and finished copies it and, on a worker, either deletes the
 * staged file or places it in the downloads folder under a safe name. Every handler shares the
 * staging path by pointer.
 */
#include "gtk/downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/download_names.hpp"
#include "core/file_io.hpp"
#include "core/private_files.hpp"
#include "gtk/gobject_ptr.hpp"
#include "gtk/main_loop.hpp"

namespace zeku::gtk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSavingKey = "zeku-saving";

// One download on its way: the engine writes it into the shell's private folder, where nobody
// else can plant anything, and the shell then moves it to the downloads folder itself.
struct Saving {
  // Private folder the engine writes into.
  fs::path staging;
  // Random file name inside `staging`.
  std::string staged;
  // Sanitised form of the name the engine suggested.
  std::string wanted;
  bool failed = false;
};

Saving* saving_of(WebKitDownload* download) {
  return static_cast<Saving*>(g_object_get_data(G_OBJECT(download), kSavingKey));
}

// File work, for a worker: the finished download into `folder`, or away when it failed.
Outcome<std::string> finish(const Saving& saving, const fs::path& folder) {
  // Reopens the staging folder and works relative to its descriptor, so unlinkat resolves the
  // staged name inside that folder only.
  auto staging = open_private_folder(saving.staging);
  if (!staging) return staging.failure();
  if (saving.failed) {
    ::unlinkat(staging->get(), saving.staged.c_str(), 0);
    // A failed download counts as success with an empty name once its staged file is removed.
    return std::string();
  }
  auto downloads = open_download_folder(folder);
  if (!downloads) return fail(folder.string() + ": " + system_message(downloads.error()));
  auto placed = place_download(staging->get(), saving.staged, downloads.value().get(), saving.wanted);
  if (!placed) {
    ::unlinkat(staging->get(), saving.staged.c_str(), 0);
    return fail(system_message(placed.error()));
  }
  return placed.value();
}

// Returns TRUE in every case so WebKit keeps this decision. On failure the download is cancelled
// before any Saving is attached, so on_finished then finds none and does nothing.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer staging) {
  auto saving = std::make_unique<Saving>();
  saving->staging = *static_cast<const fs::path*>(staging);
  // A random UUID name means staged files never collide and the suggested name never decides a
  // path in staging.
  CharPtr staged(g_uuid_string_random());
  saving->staged = staged.get();
  saving->wanted = safe_download_name(suggested == nullptr ? "" : suggested);
  if (auto folder = open_private_folder(saving->staging); !folder) {
    g_warning("downloads: %s", folder.error().c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
  // With overwriting off, a file already at the staged path makes the download fail instead of
  // being written through.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, (saving->staging / saving->staged).c_str());
  g_object_set_data_full(G_OBJECT(download), kSavingKey, hand_over(std::move(saving)), destroy_handed_over<Saving>);
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  g_warning("downloads: %s", error != nullptr ? error->message : "failed");
  // A failure only marks the record; on_finished, which runs afterwards, does the cleanup.
  if (Saving* saving = saving_of(download)) saving->failed = true;
}

// Comes after a failure too.
void on_finished(WebKitDownload* download, gpointer) {
  const Saving* saving = saving_of(download);
  if (saving == nullptr) return;
  // The record is copied, because the worker may still run after the download and its attached
  // Saving are gone.
  auto job = std::make_shared<const Saving>(*saving);
  // Preset to a failure, so a worker that throws before assigning still leaves a failure to log.
  auto result = std::make_shared<Outcome<std::string>>(fail("the download was not moved"));
  // download_folder is read here on the main loop, before the job leaves for the worker.
  run_on_worker([job, result, folder = download_folder()] { *result = finish(*job, folder); },
                [result] {
                  if (!*result) g_warning("downloads: %s", result->error().c_str());
                });
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer staging) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), staging);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

fs::path download_folder() {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Without a configured folder GLib answers nothing; the home's "Downloads" is what people expect.
  return special != nullptr ? fs::path(special) : fs::path(g_get_home_dir()) / "Downloads";
}

void save_downloads_to_download_folder(WebKitWebContext* context, const fs::path& staging) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started),
                   const_cast<fs::path*>(&staging));
}

}  // namespace zeku::gtk
