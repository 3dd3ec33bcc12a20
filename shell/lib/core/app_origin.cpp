#include "core/app_origin.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "core/identity.hpp"

namespace zeku {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return lower(a) == lower(b); });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A query field's name, percent-decoded and in lower case.
std::string field_name(std::string_view field) {
  const std::string_view name = field.substr(0, field.find('='));
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && hex_value(name[i + 1]) >= 0 && hex_value(name[i + 2]) >= 0) {
      out += lower(static_cast<char>(hex_value(name[i + 1]) * 16 + hex_value(name[i + 2])));
      i += 2;
    } else {
      out += lower(name[i]);
    }
  }
  return out;
}

}  // namespace

bool is_mail_with_attachment(std::string_view uri) {
  if (!starts_with_ignoring_case(uri, "mailto:")) return false;
  const auto query = uri.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view rest = uri.substr(query + 1);
  rest = rest.substr(0, rest.find('#'));
  while (true) {
    const auto end = rest.find('&');
    const std::string name = field_name(rest.substr(0, end));
    if (name == "attach" || name == "attachment") return true;
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

bool is_app_origin(std::string_view uri) {
  if (!starts_with_ignoring_case(uri, identity::app_origin)) return false;
  const std::string_view rest = uri.substr(identity::app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_external_address(std::string_view uri) {
  static constexpr std::array<std::string_view, 3> kSchemes = {"http://", "https://", "mailto:"};
  return !is_mail_with_attachment(uri) &&
         std::any_of(kSchemes.begin(), kSchemes.end(),
                     [&](std::string_view scheme) { return starts_with_ignoring_case(uri, scheme); });
}

NavigationVerdict classify_navigation(std::string_view uri, bool new_window, bool user_gesture) {
  if (is_external_address(uri)) return user_gesture ? NavigationVerdict::open_externally : NavigationVerdict::ignore;
  if (starts_with_ignoring_case(uri, "blob:") && is_app_origin(uri.substr(5))) return NavigationVerdict::download;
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
