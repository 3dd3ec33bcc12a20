/*
 * Works out where the shell's own data, the web view's data and its cache live, from the XDG
 * variables or from folders under home. data_dirs takes the variable lookup and the home folder as
 * arguments; data_dirs_from_environment feeds it the process environment and the resolved home.
 */
#include "core/data_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/identity.hpp"

namespace zeku {

namespace {

// The XDG rules ignore relative values.
std::filesystem::path xdg_base(const EnvLookup& env, const char* name, const std::filesystem::path& fallback) {
  // With home /h and XDG_DATA_HOME unset, empty or "rel", the data folder is /h/.local/share
  // followed by the identifier.
  if (auto value = env(name); value && !value->empty() && value->front() == '/') return *value;
  return fallback;
}

std::filesystem::path home_directory() {
  // A relative HOME is passed over for the password database entry; "/" is used when neither gives
  // a folder.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return "/";
}

}  // namespace

DataDirs data_dirs(const EnvLookup& env, const std::filesystem::path& home) {
  const std::string id(identity::identifier);
  DataDirs dirs;
  dirs.data = xdg_base(env, "XDG_DATA_HOME", home / ".local/share") / id;
  dirs.webview_data = dirs.data / "webview";
  dirs.webview_cache = xdg_base(env, "XDG_CACHE_HOME", home / ".cache") / id;
  return dirs;
}

DataDirs data_dirs_from_environment() {
  return data_dirs(
      [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
      },
      home_directory());
}

}  // namespace zeku
