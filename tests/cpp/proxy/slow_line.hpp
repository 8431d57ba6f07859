#pragma once
// A slow line on loopback for window tests: a TCP relay in front of the test
// service that moves each direction at a set rate in bytes per second, shared
// by all its connections as one line's is. Like a real line's queues and the
// kernel's send buffer, it takes at once whatever a side hands it and delivers
// all of it at the line's rate: a request's body reaches the service even
// after its sender gave up and closed; what comes back for a sender that is
// gone is dropped. It stops with its owner.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fake {

class SlowLine {
 public:
  // `up` toward the service, `down` back, in bytes per second.
  SlowLine(int service_port, double up, double down)
      : service_port_(service_port), up_{up}, down_{down} {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in at = loopback(0);
    socklen_t size = sizeof at;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      throw std::runtime_error("the slow line cannot listen");
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~SlowLine() {
    stop_ = true;
    thread_.join();
    for (auto& c : connections_) {
      if (c.client >= 0) close(c.client);
      if (c.service >= 0) close(c.service);
    }
    close(listener_);
  }
  SlowLine(const SlowLine&) = delete;
  SlowLine& operator=(const SlowLine&) = delete;

  int port() const { return port_; }

 private:
  // One direction of the line: what it may still move in this tick.
  struct Rate {
    double per_second;
    double allowance = 0;
    void refill(double seconds) { allowance = std::min(allowance + per_second * seconds, per_second / 20); }
  };
  struct Connection {
    int client = -1;
    int service = -1;
    std::string up, down;  // queued on the line
    bool service_told_end = false;
    std::chrono::steady_clock::time_point client_left{};
  };

  static sockaddr_in loopback(int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
  }

  // Appends what `fd` has to `queue`; false once it is closed or broken.
  static bool take(int fd, std::string& queue) {
    char buffer[65536];
    for (;;) {
      ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        queue.append(buffer, n);
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
  }

  // Moves what the rate allows from `queue` to `fd`; false once `fd` is broken.
  static bool give(int fd, std::string& queue, Rate& rate) {
    std::size_t room = std::min(queue.size(), std::size_t(rate.allowance));
    if (room == 0) return true;
    ssize_t n = send(fd, queue.data(), room, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    queue.erase(0, n);
    rate.allowance -= n;
    return true;
  }

  static void drop(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  // The client closed or broke: what was on its way to it goes nowhere.
  static void leave(Connection& c, std::chrono::steady_clock::time_point now) {
    drop(c.client);
    c.down.clear();
    c.client_left = now;
  }

  void accept_new() {
    for (int client; (client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
      int service = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in at = loopback(service_port_);
      if (service < 0 || connect(service, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        if (service >= 0) close(service);
        close(client);
        continue;
      }
      connections_.emplace_back().client = client;
      connections_.back().service = service;
    }
  }

  void run() {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!stop_) {
      std::vector<pollfd> watched{{listener_, POLLIN, 0}};
      for (auto& c : connections_) {
        if (c.client >= 0) watched.push_back({c.client, POLLIN, 0});
        if (c.service >= 0) watched.push_back({c.service, POLLIN, 0});
      }
      poll(watched.data(), watched.size(), 5);
      auto now = clock::now();
      double seconds = std::chrono::duration<double>(now - last).count();
      last = now;
      up_.refill(seconds);
      down_.refill(seconds);
      accept_new();
      // In the order the connections came, as a line's queue serves them.
      for (auto& c : connections_) {
        if (c.client >= 0 && !take(c.client, c.up)) leave(c, now);
        if (c.service >= 0) {
          bool open = take(c.service, c.down);
          if (c.client < 0) c.down.clear();
          if (!give(c.service, c.up, up_) || !open) {
            drop(c.service);
            c.up.clear();
          }
        }
        if (c.client >= 0 && !give(c.client, c.down, down_)) leave(c, now);
        // The sender is gone and all it sent is through: the service gets the end.
        if (c.client < 0 && c.service >= 0 && c.up.empty() && !c.service_told_end) {
          shutdown(c.service, SHUT_WR);
          c.service_told_end = true;
        }
        // A service that keeps a connection whose sender left long ago is let go.
        if (c.client < 0 && c.service_told_end && now - c.client_left > std::chrono::minutes(1)) drop(c.service);
        // The service is gone: the client gets what was on its way, then the end.
        if (c.service < 0 && c.client >= 0 && c.down.empty()) drop(c.client);
      }
      connections_.remove_if([](const Connection& c) { return c.client < 0 && c.service < 0; });
    }
  }

  int service_port_;
  Rate up_, down_;
  int listener_ = -1;
  int port_ = 0;
  std::list<Connection> connections_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

}  // namespace fake
