#pragma once
// Update packages signed at test time with minisign, a served manifest on
// the fake service, the updater settings that reach it, and signatures and
// program headers spoilt on purpose.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "../proxy/fake_service.hpp"
#include "updates/minisign.hpp"
#include "updates/updater.hpp"

namespace update_fixture {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs a program with these arguments (no shell); its standard output, or an
// exception when it did not exit with 0.
inline std::string run(std::vector<std::string> args) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  if (failed) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return text;
}

inline Bytes read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string base64(const std::string& text) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
  }
  if (i + 1 == text.size()) {
    unsigned v = (unsigned char)text[i] << 16;
    out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == text.size()) {
    unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
  }
  return out;
}

// Swaps the signature line's algorithm, keeping everything else.
inline std::string with_algorithm(const std::string& file, const std::string& algorithm) {
  auto start = file.find('\n') + 1, end = file.find('\n', start);
  std::string raw;
  if (!vesmire::updates::decode_base64(file.substr(start, end - start), raw))
    throw std::runtime_error("no signature line");
  raw.replace(0, 2, algorithm);
  return file.substr(0, start) + base64(raw) + file.substr(end);
}

// The first 64 bytes of an ELF file with these fields, the rest zero.
inline Bytes elf_header(std::uint8_t elf_class, std::uint8_t data, std::uint16_t type, std::uint16_t machine) {
  Bytes b(64, 0);
  b[0] = 0x7f, b[1] = 'E', b[2] = 'L', b[3] = 'F', b[4] = elf_class, b[5] = data, b[6] = 1;
  auto put = [&](std::size_t at, std::uint16_t v) {
    b[at + (data == 1 ? 0 : 1)] = v & 0xff;
    b[at + (data == 1 ? 1 : 0)] = v >> 8;
  };
  put(16, type);
  put(18, machine);
  return b;
}

// A minisign key pair made for this run, without a password.
class KeyPair {
 public:
  explicit KeyPair(const fs::path& dir) : public_(dir / "key.pub"), secret_(dir / "key.sec") {
    fs::create_directories(dir);
    run({"minisign", "-G", "-f", "-W", "-p", public_.string(), "-s", secret_.string()});
  }
  // As the configuration holds it.
  std::string pubkey_setting() const {
    auto bytes = read_bytes(public_);
    return base64(std::string(bytes.begin(), bytes.end()));
  }
  // The signature file's text for `file`.
  std::string sign(const fs::path& file, const std::string& trusted_comment, bool legacy = false) const {
    fs::path sig = file.string() + ".minisig";
    std::vector<std::string> args = {"minisign", "-S", "-s", secret_.string(), "-m", file.string(), "-x", sig.string(),
                                     "-t", trusted_comment};
    if (legacy) args.insert(args.begin() + 2, "-l");
    run(args);
    auto bytes = read_bytes(sig);
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  fs::path public_, secret_;
};

// Stores a file on the fake service under /download/<name>.
inline void serve(const fake::Service& service, const std::string& name, const Bytes& bytes) {
  auto jar = std::make_shared<vesmire::SharedJar>();
  auto client = std::get<vesmire::HttpClient>(vesmire::HttpClient::build(service.client(), jar));
  auto url = std::get<vesmire::Url>(vesmire::parse_url(service.origin("/__files/" + name)));
  auto sent = client.send({"PUT", url, {}, bytes});
  auto* received = std::get_if<vesmire::Received>(&sent);
  if (!received || received->head.status != 204) throw std::runtime_error("cannot serve " + name);
}

inline void serve_text(const fake::Service& service, const std::string& name, const std::string& text) {
  serve(service, name, Bytes(text.begin(), text.end()));
}

inline std::string manifest(const std::string& version, const std::string& url, const std::string& signature_file) {
  nlohmann::json m = {{"version", version},
                      {"notes", "测试版本"},
                      {"pub_date", "2026-12-01T00:00:00Z"},
                      {"platforms", {{std::string(vesmire::updates::PLATFORM_KEY), {{"url", url}, {"signature", base64(signature_file)}}}}}};
  return m.dump();
}

// Settings that reach the fake service and replace `program`.
inline vesmire::updates::UpdaterSettings settings(const fake::Service& service, const KeyPair& keys,
                                                  const fs::path& program, const std::string& current = "0.1.13") {
  vesmire::updates::UpdaterSettings s;
  s.endpoint = service.origin("/download/latest.json");
  s.pubkey = keys.pubkey_setting();
  s.current_version = current;
  s.trust.ca_file = service.client().ca_file;
  s.trust.resolve = service.client().resolve;
  s.program = program.string();
  return s;
}

}  // namespace update_fixture
