#pragma once
// The updater: reads the manifest at the endpoint, downloads the package the
// manifest names for this platform, verifies its minisign signature against
// the program's public key, and writes it over the program file.
//
// The manifest: {"version", "notes", "pub_date", "platforms": {PLATFORM_KEY:
// {"url", "signature"}}}, the signature being base64 of the minisign
// signature file. Only a version above the running one is offered, and only
// a program for this machine is taken.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/app_context.hpp"
#include "base/result.hpp"
#include "updates/fetch.hpp"
#include "updates/minisign.hpp"
#include "updates/program_machine.hpp"

namespace vesmire::updates {

struct UpdaterSettings {
  std::string endpoint;        // https
  std::string pubkey;          // base64 of the two-line public-key file
  std::string current_version;
  std::chrono::milliseconds check_timeout{30000};
  std::chrono::milliseconds download_timeout{600000};
  std::size_t max_manifest_bytes = std::size_t(1) << 20;
  std::size_t max_package_bytes = std::size_t(256) << 20;
  FetchTrust trust;
  // The file an installation replaces; empty: the running program.
  std::string program;
};

// The settings the configuration gives; tests put their own in the state store.
UpdaterSettings settings_from(const AppContext& context);

struct Update {
  std::string version;          // announced
  std::string current_version;  // running
  std::string url;
  std::string signature;  // base64 of the signature file
};

class Updater {
 public:
  // Fails when the settings are unusable (no https endpoint, a key that
  // cannot be read, a running version that is no semantic version).
  static Result<Updater> make(UpdaterSettings settings);

  // Nothing when the announced version is not above the running one.
  Result<std::optional<Update>> check() const;

  // The whole package, its signature verified and made for this machine.
  Result<std::vector<std::uint8_t>> download(const Update& update) const;

  // Checks again, then puts the package in place of the program file: a
  // temporary file beside it, flushed, made 0755 and renamed over it. The
  // path that was replaced, read before replacing, for the restart. On any
  // failure the program file is as it was.
  Result<std::string> install(const Update& update, const std::vector<std::uint8_t>& package) const;

 private:
  Updater(UpdaterSettings settings, PublicKey key) : settings_(std::move(settings)), key_(key) {}
  UpdaterSettings settings_;
  PublicKey key_;
};

// Semantic-version precedence: negative, zero or positive.
int compare_versions(const SemVer& a, const SemVer& b);

}  // namespace vesmire::updates
