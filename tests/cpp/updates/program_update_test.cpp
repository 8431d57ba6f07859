// The real program's update check, pointed at the fake service at run time:
// overrides that could not work stop it at set-up; with a test certificate
// and a key made for the run, the start-up check finds a new version, both
// questions are answered with the Return key, and a copy of the program is
// replaced by the new one, which then runs in its place. Runs under xvfb-run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

#include "../run_program.hpp"
#include "../scratch_home.hpp"
#include "nav/real_input.hpp"
#include "probe/top_windows.hpp"
#include "update_fixture.hpp"

namespace {

using namespace update_fixture;
using namespace std::chrono_literals;
using program_run::Outcome;
using program_run::run_program;

fs::path scratch(const std::string& name) {
  return fresh_folder("updates-program-" + name);
}

std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    if (!it->is_directory()) files.push_back(fs::relative(it->path(), root).string());
  return files;
}

TEST(ProgramUpdate, AnOverrideThatCannotWorkStopsTheProgramAndLeavesNothing) {
  const fs::path keys_dir = scratch("refused-keys");
  KeyPair keys(keys_dir);
  // Read with a blocking open, a FIFO would keep the program waiting for ever.
  const std::string fifo = (keys_dir / "ca.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A file that holds no certificate, such as a key.
  const std::string key_file = (keys_dir / "words.pem").string();
  write_bytes(key_file, Bytes{'n', 'o', 'n', 'e', '\n'});
  const std::pair<std::string, std::string> cases[] = {
      {"VESMIRE_UPDATE_ENDPOINT=https://a=b/m", "VESMIRE_UPDATE_ENDPOINT 主机名里有 curl 不接受的字符“=”\n"},
      {"VESMIRE_UPDATE_ENDPOINT=https://[::1::2]/m", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: IPv6 地址写得不对\n"},
      {"VESMIRE_UPDATE_CA_FILE=" + key_file, "VESMIRE_UPDATE_CA_FILE 证书文件里没有证书：" + key_file + "\n"},
      {"VESMIRE_UPDATE_ENDPOINT=http://127.0.0.1:1/download/latest.json",
       "VESMIRE_UPDATE_ENDPOINT 只能是 https 地址\n"},
      {"VESMIRE_UPDATE_ENDPOINT=", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: "},
      {"VESMIRE_UPDATE_CA_FILE=/nowhere/ca.pem", "VESMIRE_UPDATE_CA_FILE 读不到证书文件：/nowhere/ca.pem\n"},
      {"VESMIRE_UPDATE_CA_FILE=" + fifo, "VESMIRE_UPDATE_CA_FILE 不是普通文件：" + fifo + "\n"},
      {"VESMIRE_UPDATE_PUBKEY=" + keys.pubkey_setting().substr(4), "VESMIRE_UPDATE_PUBKEY 不是可用的更新公钥："},
  };
  for (const auto& [setting, message] : cases) {
    SCOPED_TRACE(setting);
    fs::path home = scratch("refused");
    Outcome outcome = run_program(VESMIRE_PROGRAM, home, {setting}, home);
    EXPECT_EQ(outcome.code, 101) << outcome.stderr_text;
    EXPECT_TRUE(outcome.stderr_text.starts_with(message)) << outcome.stderr_text;
    EXPECT_EQ(files_under(home), std::vector<std::string>{});
    fs::remove_all(home);
  }
  fs::remove_all(keys_dir);
}

// A copy of the program in `root`/installed, and the service offering
// `package` as version 99.0.0, signed with a key made for the run.
struct Offer {
  fs::path root, program;
  KeyPair keys;
  std::string origin;
  Offer(const fake::Service& service, const fs::path& dir, const Bytes& package)
      : root(dir), program(dir / "installed" / "vesmire"), keys(dir / "keys") {
    fs::create_directories(root / "installed");
    fs::create_directories(root / "home");
    fs::copy_file(VESMIRE_PROGRAM, program);
    write_bytes(root / "package", package);
    serve(service, "vesmire-99.0.0", package);
    origin = "https://127.0.0.1:" + std::to_string(service.port());
    const std::string signature = keys.sign(root / "package", "timestamp:1797000000\tversion:99.0.0");
    serve_text(service, "latest.json", manifest("99.0.0", origin + "/download/vesmire-99.0.0", signature));
  }
  // Runs the copy with the update check pointed at the service until `done` holds.
  Outcome run(const fake::Service& service, const std::function<bool()>& done) {
    return run_program(program, root / "home",
                       {"VESMIRE_UPDATE_ENDPOINT=" + origin + "/download/latest.json",
                        "VESMIRE_UPDATE_CA_FILE=" + service.client().ca_file,
                        "VESMIRE_UPDATE_PUBKEY=" + keys.pubkey_setting()},
                       root / "home", done, 300s);
  }
};

TEST(ProgramUpdate, TheStartUpCheckInstallsTheNewVersionOverACopyAndRestartsIntoIt) {
  fake::Service service;
  // The new version is a stand-in that says which one it is.
  const Bytes new_program = read_bytes(STAND_IN_NEW);
  Offer offer(service, scratch("installs"), new_program);
  const fs::path& root = offer.root;
  const fs::path& program = offer.program;
  (void)service.log();

  // Each question is answered once, with the key that chooses its default
  // (accepting) button.
  std::vector<unsigned long> answered;
  auto answer = [&] {
    auto dialog = shown_top_window("Vesmire更新");
    if (dialog && std::find(answered.begin(), answered.end(), dialog->id) == answered.end()) {
      answered.push_back(dialog->id);
      real_key(dialog->x + dialog->width / 2, dialog->y + dialog->height / 2, "Return");
    }
    return false;  // runs until the new program has ended
  };
  Outcome outcome = offer.run(service, answer);

  EXPECT_EQ(answered.size(), 2u) << "the found question and the install question";
  EXPECT_EQ(outcome.code, 0) << outcome.stderr_text;
  EXPECT_EQ(outcome.stdout_text, "new stand-in\n") << outcome.stderr_text;
  EXPECT_EQ(read_bytes(program), new_program);
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  int manifests = 0, packages = 0;
  for (const auto& entry : service.log()) {
    manifests += entry["url"] == "/download/latest.json";
    packages += entry["url"] == "/download/vesmire-99.0.0";
  }
  EXPECT_EQ(manifests, 1);
  EXPECT_EQ(packages, 1);
  fs::remove_all(root);
}

// A package that passes every check but cannot start (the header of a program
// for this machine and nothing after it): the install goes through, the
// restart fails, and a notice says so; the installed file is the new one.
TEST(ProgramUpdate, ARestartThatFailsAfterTheInstallIsToldAndTheNewVersionStaysInPlace) {
  fake::Service service;
  Bytes header = read_bytes(STAND_IN_NEW);
  header.resize(64);
  Offer offer(service, scratch("restart-fails"), header);
  const fs::path& root = offer.root;
  const fs::path& program = offer.program;

  // The two questions, then the notice: pictured for a person to look at, then closed.
  const fs::path picture = fs::path(VESMIRE_SCREENSHOT_DIR) / "update-restart-failed.png";
  fs::remove(picture);
  std::vector<unsigned long> answered;
  auto answer = [&] {
    auto dialog = shown_top_window("Vesmire更新");
    if (dialog && std::find(answered.begin(), answered.end(), dialog->id) == answered.end()) {
      answered.push_back(dialog->id);
      if (answered.size() == 3) keep_picture(dialog->id, picture, 15s);
      real_key(dialog->x + dialog->width / 2, dialog->y + dialog->height / 2, "Return");
    }
    return answered.size() == 3;  // the program goes on running the old version: stopped here
  };
  Outcome outcome = offer.run(service, answer);

  EXPECT_EQ(answered.size(), 3u) << "the found question, the install question and the notice; " << outcome.stderr_text;
  EXPECT_EQ(read_bytes(program), header) << "the new version is in place for the next start";
  EXPECT_TRUE(fs::exists(picture));
  fs::remove_all(root);
}

}  // namespace
