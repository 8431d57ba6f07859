#pragma once
// The updater's settings for this run: the configuration's, or for tests and
// staging an endpoint, a CA file and a public key given at run time. An
// override that could not work stops the program at set-up, as a refused
// service-origin override does.
#include <string_view>

#include "assets/app_context.hpp"
#include "base/result.hpp"
#include "platform/app_handle.hpp"
#include "updates/updater.hpp"

namespace vesmire::updates {

inline constexpr std::string_view UPDATE_ENDPOINT_VARIABLE = "VESMIRE_UPDATE_ENDPOINT";
inline constexpr std::string_view UPDATE_CA_FILE_VARIABLE = "VESMIRE_UPDATE_CA_FILE";
inline constexpr std::string_view UPDATE_PUBKEY_VARIABLE = "VESMIRE_UPDATE_PUBKEY";

// The variables as read; null when not set.
struct UpdateOverrides {
  const char* endpoint = nullptr;  // https only
  const char* ca_file = nullptr;   // a readable file of trusted certificates
  const char* pubkey = nullptr;    // base64 of a minisign public-key file
};

Result<UpdaterSettings> settings_with_overrides(const AppContext& context, const UpdateOverrides& overrides);

// Reads the variables and puts the settings in the state store (settings a
// test put there first stay); the error is the message that stops the program.
Status setup_update_settings(const platform::AppHandle& app);

}  // namespace vesmire::updates
