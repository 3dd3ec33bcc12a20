#pragma once
// Where the shell keeps its own files and the web view its data.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zeku {

struct DataDirs {
  std::filesystem::path data;           // $XDG_DATA_HOME/app.zeku.desktop
  std::filesystem::path webview_data;   // <data>/webview
  std::filesystem::path webview_cache;  // $XDG_CACHE_HOME/app.zeku.desktop
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// `home` is used where an XDG variable is unset or not absolute.
DataDirs data_dirs(const EnvLookup& env, const std::filesystem::path& home);

DataDirs data_dirs_from_environment();

inline constexpr const char* approved_folders_file = "backup-folders.json";
inline constexpr const char* biometric_file = "biometric.json";

}  // namespace zeku
