#include "platform/gtk/painting.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <system_error>

namespace vesmire::platform {

namespace {

// With compositing on, an idle page with a slow animation would otherwise
// cost a composite of the whole window per frame; composing only the changed
// regions leaves that to the few pixels that move.
void compose_only_damage(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "UseDamagingInformationForCompositing") == 0)
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

void choose_painting(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Without a GPU (virtual machines, virtual displays) WebKit's compositing
  // runs on a software GL and composites the whole window for every change:
  // a step of a tool then shows in about twice the time that painting only
  // the changed region takes.
  // The machine's devices do not change while the program runs.
  static const bool gpu = has_render_node("/dev/dri");
  if (gpu)
    compose_only_damage(settings);
  else
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace vesmire::platform
