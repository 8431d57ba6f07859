/*
 * Builds the Proxy that navigation and exit later read from the state store: the service's origin,
 * the cookie file with its jar, and the HTTP client. setup_shared_state gathers the inputs from
 * the environment and the platform, and build_shared_state turns them into a Proxy or an error.
 * end_shared_state stops the stored client, and does nothing when no Proxy was stored.
 */
#include "main/shared_state.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "assets/app_config.hpp"
#include "main/single_run.hpp"
#include "platform/application.hpp"
#include "proxy/cookie_file.hpp"
#include "proxy/remote_origin.hpp"

namespace vesmire {

namespace {

#if defined(_WIN32)
constexpr std::string_view SYSTEM_NAME = "windows";
#else
constexpr std::string_view SYSTEM_NAME = "linux";
#endif

// Creates the folder and its missing parents, private to the user: the
// cookie file in it holds session secrets. An existing folder is kept as is.
void create_private_dir(const std::filesystem::path& dir) {
  std::filesystem::path built;
  for (const auto& part : dir) {
    built /= part;
    // For /home/u/app this tries /, /home, /home/u and /home/u/app in turn; folders already there
    // answer EEXIST and the walk goes on, while any other error ends it.
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

std::string shell_user_agent() {
  return "VesmireDesktop/" + std::string(config::version) + " (" + std::string(SYSTEM_NAME) + ")";
}

Result<Proxy> build_shared_state(SharedStateInputs inputs) {
  auto chosen = choose_remote(inputs.remote_variable, config::default_service_origin, config::service_host);
  if (auto* error = error_of(chosen)) return Error{error->message, true};
  Url remote = std::get<Url>(std::move(chosen));
  // Refused with the origin, before any folder is made: every save would fail.
  if (!cookie_file_name_fits(cookie_file_name(remote))) return Error{std::string(COOKIE_NAME_TOO_LONG), true};

  if (!inputs.data_dir) return Error{"找不到应用数据目录: the user's data folder is unknown", true};
  std::filesystem::path dir(*inputs.data_dir);
  create_private_dir(dir);  // a folder that cannot be made only fails the saves
  if (inputs.claim_folder) inputs.claim_folder(dir);
  std::filesystem::path cookie_file = dir / cookie_file_name(remote);

  auto jar = std::make_shared<SharedJar>();
  jar->jar = load_cookie_jar(cookie_file, now_utc());
  remove_stale_cookie_temporaries(cookie_file);

  // The jar pointer is copied here, not moved, because the Proxy takes it below; client and Proxy
  // then share one jar.
  auto client = HttpClient::build(std::move(inputs.client), jar);
  if (auto* error = error_of(client)) return Error{"建不起网络客户端: " + error->message, true};
  return Proxy{std::move(cookie_file), std::move(remote), std::get<HttpClient>(std::move(client)), std::move(jar)};
}

Status setup_shared_state(const platform::AppHandle& app) { return setup_shared_state(app, ClientSettings{}); }

Status setup_shared_state(const platform::AppHandle& app, ClientSettings client) {
  // Replaces any user agent the caller set; the other client settings pass through unchanged.
  client.user_agent = shell_user_agent();
  // getenv needs a null-terminated name, so REMOTE_VARIABLE must view a whole string literal.
  SharedStateInputs inputs{std::getenv(REMOTE_VARIABLE.data()), platform::app_data_dir(app), std::move(client),
                           [&app](const std::filesystem::path& dir) { claim_data_folder(app, dir); }};
  auto built = build_shared_state(std::move(inputs));
  if (auto* error = error_of(built)) return *error;
  // Stored only once every step has succeeded, so try_state finds either a complete Proxy or none.
  app.manage(std::get<Proxy>(std::move(built)));
  return std::nullopt;
}

void end_shared_state(const platform::AppHandle& app) {
  if (const Proxy* proxy = app.try_state<Proxy>()) proxy->client.stop();
}

}  // namespace vesmire
