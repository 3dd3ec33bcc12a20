#pragma once
// Downloads the interface offers (backups, key files, exports) land in the person's downloads
// folder under a plain, unused name.

#include "gtk/webkit_compat.hpp"  // the WebKit headers

namespace zeku::gtk {

void save_downloads_to_download_folder(WebKitWebContext* context);

}  // namespace zeku::gtk
