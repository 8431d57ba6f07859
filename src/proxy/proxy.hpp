#pragma once
// The shell's one piece of shared state: built by set-up, kept in the state
// store for the life of the process, read by forwarding and sign-in.
#include <filesystem>
#include <memory>

#include "proxy/cookie_jar.hpp"
#include "proxy/http_client.hpp"
#include "url/url.hpp"

namespace vesmire {

struct Proxy {
  std::filesystem::path cookie_file;
  Url remote;
  HttpClient client;
  std::shared_ptr<SharedJar> jar;  // the very jar the client reads and fills
};

// Writes the jar to the cookie file; drops its own failures.
void save_cookie_jar(const Proxy& proxy);

}  // namespace vesmire
