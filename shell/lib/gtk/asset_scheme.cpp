/*
 * Answers WebKit's requests on the app scheme from a table of embedded assets.
 * register_asset_scheme gives WebKit the table as the handler's data, which WebKit frees through
 * the destroy notify. Each request goes through on_request, which checks that the address belongs
 * to the app origin and asks serve_asset for a response. answer then turns that response into a
 * WebKit response carrying fixed security headers.
 */
#include "gtk/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "core/app_origin.hpp"
#include "core/asset_catalog.hpp"
#include "core/identity.hpp"
#include "gtk/gobject_ptr.hpp"

namespace zeku::gtk {

namespace {

// Heap box for the span, so the handler's data is one pointer WebKit can free; the span views
// asset storage it does not own.
struct Table {
  std::span<const EmbeddedAsset> assets;
};

// Copies the type and status out first, because the body is then moved away from `response`.
void answer(WebKitURISchemeRequest* request, AssetResponse response) {
  const std::string content_type = response.content_type;
  const int status = response.status;
  // The bytes move into the GBytes, which frees them once WebKit has read them.
  auto body = std::make_unique<std::string>(std::move(response.body));
  const gsize size = body->size();
  const gchar* data = body->data();
  GBytes* bytes = g_bytes_new_with_free_func(data, size, destroy_handed_over<std::string>, hand_over(std::move(body)));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes, so dropping this one leaves the stream as
  // their owner.
  g_bytes_unref(bytes);

  auto scheme_response = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(scheme_response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(scheme_response.get(), content_type.c_str());
  // Once headers are given, WebKit takes the type from them only.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  soup_message_headers_replace(headers, "Content-Security-Policy",
                               std::string(identity::content_security_policy).c_str());
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(scheme_response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, scheme_response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* table = static_cast<const Table*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without an address or path, or from outside the app origin, gets whatever
  // serve_asset gives for an empty table at "/", so no embedded asset reaches it.
  if (uri == nullptr || path == nullptr || !is_app_origin(uri)) {
    answer(request, serve_asset({}, "/"));
    return;
  }
  answer(request, serve_asset(table->assets, path));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> assets) {
  const std::string scheme(identity::app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request,
                                         hand_over(std::make_unique<Table>(Table{assets})), destroy_handed_over<Table>);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace zeku::gtk
