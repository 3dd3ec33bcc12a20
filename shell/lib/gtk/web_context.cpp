#include "gtk/web_context.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "core/embedded_asset.hpp"
#include "core/identity.hpp"
#include "gtk/asset_scheme.hpp"
#include "gtk/downloads.hpp"
#include "gtk/webkit_compat.hpp"

namespace zeku::gtk {

namespace {

using FeatureListPtr = CPtr<WebKitFeatureList, webkit_feature_list_unref>;

// navigator.storage (persistence and usage estimates) is off in this engine unless asked for.
constexpr std::array<std::string_view, 2> kEnabledFeatures = {"StorageAPI", "StorageAPIEstimate"};

void enable_features(WebKitSettings* settings) {
  FeatureListPtr features(webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    const char* id = webkit_feature_get_identifier(feature);
    for (std::string_view wanted : kEnabledFeatures) {
      if (id != nullptr && wanted == id) webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
}

// What the interface never uses is off, so a page that goes wrong cannot reach it either: the
// camera and microphone, real-time connections, sound synthesis and 3D drawing.
void disable_unused(WebKitSettings* settings) {
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
}

}  // namespace

WebContext::WebContext(const DataDirs& dirs, bool automation, std::function<WebKitWebView*()> automation_view)
    : download_staging_(dirs.data / "downloading"),
      automation_(automation),
      automation_view_(std::move(automation_view)) {
  context_ = webkit::new_persistent_context(dirs);
  // Page content runs in a web process confined by bubblewrap: no view of the person's files, no
  // network of its own. Must be set before the first view starts that process.
  webkit_web_context_set_sandbox_enabled(context_.get(), TRUE);
  register_asset_scheme(context_.get(), zeku_embedded_assets());
  save_downloads_to_download_folder(context_.get(), download_staging_);

  settings_ = GRef<WebKitSettings>::adopt(webkit_settings_new());
  enable_features(settings_.get());
  disable_unused(settings_.get());
  webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), FALSE);

  if (automation_) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

WebContext::~WebContext() { g_signal_handlers_disconnect_by_data(context_.get(), this); }

void WebContext::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(identity::product_name).c_str());
  guint64 major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(identity::version).c_str(), "%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT,
              &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session lives as long as the context; `self` outlives it.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

WebKitWebView* WebContext::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<WebContext*>(self)->automation_view_();
}

}  // namespace zeku::gtk
