#pragma once
// The fake online service (tests/fixtures/fake-service/server.js) run as a
// child process for the length of a test suite, and the shared state that
// points the shell at it: the service host sent to loopback, its test
// certificate trusted.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "../child_group.hpp"
#include "assets/app_config.hpp"
#include "main/shared_state.hpp"
#include "proxy/forward_request.hpp"

extern char** environ;

namespace fake {

// The requests the service at `origin` saw since the log was last read (the
// read clears it); nothing when it did not answer.
inline std::optional<nlohmann::json> read_log(const vesmire::HttpClient& client, const std::string& origin) {
  auto url = std::get<vesmire::Url>(vesmire::parse_url(origin + "/__log"));
  auto sent = client.send({"GET", url, {}, {}});
  auto* received = std::get_if<vesmire::Received>(&sent);
  if (!received) return std::nullopt;
  return nlohmann::json::parse(received->body.begin(), received->body.end());
}

class Service {
 public:
  Service() {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::string script = FAKE_SERVICE_SCRIPT;
    std::string host(vesmire::config::service_host);
    char* argv[] = {const_cast<char*>("node"), script.data(), host.data(), nullptr};
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    fcntl(stdin_, F_SETFD, FD_CLOEXEC);
    if (failed) throw std::runtime_error("node could not be started");
    // Ended as the service is, also where what it says below cannot be read.
    node_ = ChildGroup(pid);
    std::string line;
    char c;
    while (read(from_child[0], &c, 1) == 1 && c != '\n') line += c;
    close(from_child[0]);
    auto info = nlohmann::json::parse(line);
    port_ = info["port"].get<int>();
    ca_ = info["ca"].get<std::string>();
  }
  ~Service() {
    close(stdin_);  // the service ends when its input closes
    node_.wait(std::chrono::seconds(60));  // a hang detector: then it is killed
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  int port() const { return port_; }
  // "https://<service host>:<port>" followed by `tail`.
  std::string origin(const std::string& tail = "/") const {
    return "https://" + std::string(vesmire::config::service_host) + ":" + std::to_string(port_) + tail;
  }

  // Client settings that reach this service, with the shell's user agent.
  vesmire::ClientSettings client(int port = 0) const {
    vesmire::ClientSettings settings;
    settings.user_agent = vesmire::shell_user_agent();
    settings.ca_file = ca_;
    // Hang detectors here, not the program's limits: on a busy machine a
    // handshake among many can take longer than the program waits.
    settings.connect_timeout = std::chrono::seconds(60);
    settings.total_timeout = std::chrono::seconds(120);
    for (std::string host :
         {std::string(vesmire::config::service_host), "sub." + std::string(vesmire::config::service_host)})
      settings.resolve.push_back(host + ":" + std::to_string(port ? port : port_) + ":127.0.0.1");
    return settings;
  }

  // Shared state as set-up builds it, with the override pointing here.
  vesmire::Proxy proxy(const std::filesystem::path& data_dir, const std::string& remote = "") const {
    std::string text = remote.empty() ? origin() : remote;
    auto built = vesmire::build_shared_state({text.c_str(), data_dir.string(), client()});
    if (auto* error = std::get_if<vesmire::Error>(&built)) throw std::runtime_error(error->message);
    return std::get<vesmire::Proxy>(std::move(built));
  }

  // Posts JSON to one of the service's test controls (a path beginning "/__").
  nlohmann::json post(const std::string& path, const nlohmann::json& body) const {
    auto jar = std::make_shared<vesmire::SharedJar>();
    auto client = std::get<vesmire::HttpClient>(vesmire::HttpClient::build(this->client(), jar));
    auto url = std::get<vesmire::Url>(vesmire::parse_url(origin(path)));
    std::string text = body.dump();
    auto sent = client.send({"POST", url, {{"Content-Type", "application/json"}}, {text.begin(), text.end()}});
    auto* received = std::get_if<vesmire::Received>(&sent);
    if (!received) throw std::runtime_error("no reply from " + path);
    return nlohmann::json::parse(received->body.begin(), received->body.end());
  }

  // The requests the service saw since the last call.
  nlohmann::json log() const {
    auto jar = std::make_shared<vesmire::SharedJar>();
    auto client = std::get<vesmire::HttpClient>(vesmire::HttpClient::build(this->client(), jar));
    auto seen = read_log(client, origin(""));
    if (!seen) throw std::runtime_error("no log");
    return *seen;
  }

 private:
  ChildGroup node_;
  int stdin_ = -1;
  int port_ = 0;
  std::string ca_;
};

}  // namespace fake
