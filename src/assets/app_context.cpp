/*
 * Parses the configured version first and returns an error if that fails; otherwise fills the
 * context, which keeps only a pointer to the caller's file table, so the table must outlive it.
 */
#include "assets/app_context.hpp"

#include "assets/app_config.hpp"

namespace vesmire {

Result<AppContext> build_app_context(const FileTable& files) {
  auto version = parse_semver(config::version);
  if (!version) return Error{"not a semantic version: " + std::string(config::version)};
  return AppContext{
      .product_name = config::product_name,
      .version = *version,
      .identifier = config::identifier,
      .updater_endpoint = config::updater_endpoint,
      .updater_pubkey = config::updater_pubkey,
      .require_signed_version = config::require_signed_version,
      .install_mode = config::install_mode,
      .files = &files,
  };
}

}  // namespace vesmire
