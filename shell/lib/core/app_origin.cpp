#include "core/app_origin.hpp"

#include <algorithm>
#include <array>

#include "core/identity.hpp"

namespace zeku {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(a) == lower(b);
         });
}

}  // namespace

bool is_app_origin(std::string_view uri) {
  if (!starts_with_ignoring_case(uri, identity::app_origin)) return false;
  const std::string_view rest = uri.substr(identity::app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_external_address(std::string_view uri) {
  static constexpr std::array<std::string_view, 3> kSchemes = {"http://", "https://", "mailto:"};
  return std::any_of(kSchemes.begin(), kSchemes.end(),
                     [&](std::string_view scheme) { return starts_with_ignoring_case(uri, scheme); });
}

NavigationVerdict classify_navigation(std::string_view uri, bool new_window) {
  if (is_external_address(uri)) return NavigationVerdict::open_externally;
  // Further windows are made only by the create_webview_window command.
  if (!new_window && is_app_origin(uri)) return NavigationVerdict::stay;
  return NavigationVerdict::ignore;
}

Outcome<std::string> app_address(std::string_view path) {
  // "//host/…" would be read as another authority.
  if (path.empty() || path.front() != '/' || (path.size() > 1 && path[1] == '/')) {
    return fail("url must be a path of the application, starting with \"/\": " + std::string(path));
  }
  return std::string(identity::app_origin) + std::string(path);
}

}  // namespace zeku
