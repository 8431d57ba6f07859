#include "assets/app_context.hpp"
#include "assets/app_config.hpp"
namespace vesmire {
AppContext build_app_context(const FileTable& files) {  // placeholder
  return AppContext{config::product_name, {0, 1, 13, {}, {}}, config::identifier, config::updater_endpoint,
                    config::updater_pubkey, config::require_signed_version, config::install_mode, &files};
}
}
