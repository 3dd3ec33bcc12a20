/*
 * Classifies addresses with plain ASCII prefix tests: the app origin, http and https, and mailto
 * links whose fields are limited. Mailto parts are percent-decoded and case-folded before they are
 * checked, so encodings such as "%3F" or "SUBJECT" cannot slip past. classify_navigation combines
 * these tests into a verdict, and app_address turns an interface path into a full address on the
 * app origin.
 */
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

// Percent-decoded and in lower case.
std::string decoded_lower(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" is decoded only when two hex digits follow it; otherwise it is kept as it is. Decoded
    // characters are not decoded again: "%253F" becomes "%3f", not "?".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += lower(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out += lower(text[i]);
    }
  }
  return out;
}

// A field without "=" is refused. Only its name is decoded and compared, so "%73ubject=hi" counts
// as subject; the value is not checked here.
bool plain_mail_field(std::string_view field) {
  static constexpr std::array<std::string_view, 4> kFields = {"subject", "body", "cc", "bcc"};
  const auto equals = field.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string name = decoded_lower(field.substr(0, equals));
  return std::find(kFields.begin(), kFields.end(), name) != kFields.end();
}

constexpr std::string_view kMailScheme = "mailto:";

}  // namespace

bool is_mail_address(std::string_view uri) { return starts_with_ignoring_case(uri, kMailScheme); }

bool is_plain_mail_address(std::string_view uri) {
  if (!is_mail_address(uri)) return false;
  const std::string_view rest = uri.substr(kMailScheme.size());
  for (char c : rest) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '#') return false;
  }
  const auto query = rest.find('?');
  // The recipients may not carry a query of their own once decoded.
  if (decoded_lower(rest.substr(0, query)).find_first_of("?&;#") != std::string::npos) return false;
  if (query == std::string_view::npos) return true;
  std::string_view fields = rest.substr(query + 1);
  // After the first "?", another "?" or ";" refuses the whole address. An empty query, as in
  // "mailto:a@b?", is accepted by the next line.
  if (fields.find_first_of("?;") != std::string_view::npos) return false;
  if (fields.empty()) return true;
  // Splits on "&" and checks each field in turn. An empty field, as in "subject=x&&body=y", has no
  // "=" and so refuses the address.
  for (;;) {
    const auto end = fields.find('&');
    if (!plain_mail_field(fields.substr(0, end))) return false;
    if (end == std::string_view::npos) return true;
    fields.remove_prefix(end + 1);
  }
}

bool is_app_origin(std::string_view uri) {
  if (!starts_with_ignoring_case(uri, identity::app_origin)) return false;
  const std::string_view rest = uri.substr(identity::app_origin.size());
  // The origin must be followed by the end of the text or by "/", "?" or "#". A longer host name
  // that merely starts with the same text is therefore not the app origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_external_address(std::string_view uri) {
  static constexpr std::array<std::string_view, 2> kSchemes = {"http://", "https://"};
  if (is_mail_address(uri)) return is_plain_mail_address(uri);
  return std::any_of(kSchemes.begin(), kSchemes.end(),
                     [&](std::string_view scheme) { return starts_with_ignoring_case(uri, scheme); });
}

NavigationVerdict classify_navigation(std::string_view uri, bool new_window, bool user_gesture) {
  if (is_external_address(uri)) return user_gesture ? NavigationVerdict::open_externally : NavigationVerdict::ignore;
  // Strips the five characters of "blob:" and requires the rest to be on the app origin. This
  // verdict does not depend on user_gesture.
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
