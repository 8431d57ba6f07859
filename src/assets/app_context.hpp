#pragma once
// The application context: the configuration fixed at build time and the
// resolver over the built-in file table. Built once at start, read-only after.
#include <string>
#include <string_view>

#include "assets/file_table.hpp"
#include "assets/resolve_asset.hpp"
#include "assets/semver.hpp"
#include "base/result.hpp"

namespace vesmire {

struct AppContext {
  std::string_view product_name;
  SemVer version;
  std::string_view identifier;
  std::string_view updater_endpoint;
  std::string_view updater_pubkey;
  bool require_signed_version;
  std::string_view install_mode;
  const FileTable* files;

  AssetLookup resolve_asset(std::string_view path) const { return vesmire::resolve_asset(*files, path); }
};

// The error when the configuration does not hold (a version that is not a
// semantic version); start-up turns that into exit code 101.
Result<AppContext> build_app_context(const FileTable& files);

}  // namespace vesmire
