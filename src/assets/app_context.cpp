#include "assets/app_context.hpp"

#include "assets/app_config.hpp"

namespace vesmire {

AppContext build_app_context(const FileTable& files) {
  return AppContext{
      .product_name = config::product_name,
      .version = read_semver(config::version),
      .identifier = config::identifier,
      .updater_endpoint = config::updater_endpoint,
      .updater_pubkey = config::updater_pubkey,
      .require_signed_version = config::require_signed_version,
      .install_mode = config::install_mode,
      .files = &files,
  };
}

}  // namespace vesmire
