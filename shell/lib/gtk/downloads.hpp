#pragma once
// Downloads the interface offers (backups, key files, exports) land in the person's downloads
// folder under a plain, unused name, never through a link planted there.

#include <filesystem>

#include "gtk/webkit_compat.hpp"  // the WebKit headers

namespace zeku::gtk {

// The person's downloads folder (XDG's, else the home's "Downloads").
std::filesystem::path download_folder();

// `staging` is a private folder of the shell that must outlive `context`: the engine writes each
// download there, and the shell moves it once complete.
void save_downloads_to_download_folder(WebKitWebContext* context, const std::filesystem::path& staging);

}  // namespace zeku::gtk
