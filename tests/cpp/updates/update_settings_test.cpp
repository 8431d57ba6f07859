// The update overrides read at start, and what the updater then does with
// them: the address it is given is the one that was checked, the CA file is
// all it trusts, and an installation that fails says why in our words. The
// parts that need a file system of their own run in a namespace of their own.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "../own_mounts.hpp"
#include "../scratch_home.hpp"
#include "../shell/fake_app.hpp"
#include "base/script_flag.hpp"
#include "update_fixture.hpp"
#include "updates/ca_file.hpp"
#include "updates/update_settings.hpp"

namespace {

using namespace update_fixture;
using vesmire::updates::UpdateOverrides;
using vesmire::updates::UpdaterSettings;

fs::path scratch(const std::string& name) {
  return fresh_folder("update-settings-" + name);
}

std::string read_text(const fs::path& file) {
  Bytes bytes = read_bytes(file);
  return std::string(bytes.begin(), bytes.end());
}

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) ADD_FAILURE() << name << " is not set";
  return value ? value : "";
}

// A self-signed certificate authority made for the run, that signed nothing.
fs::path unrelated_ca(const fs::path& dir) {
  fs::path key = dir / "other.key", cert = dir / "other.pem";
  run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
       key.string(), "-out", cert.string(), "-days", "2", "-subj", "/CN=unrelated test authority", "-addext",
       "basicConstraints=critical,CA:TRUE"});
  return cert;
}

TEST(UpdateSettings, ACaFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
  const fs::path dir = scratch("not-regular");
  const fs::path fifo = dir / "ca.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FakeApp app;
  for (const fs::path& path : {fifo, dir}) {
    SCOPED_TRACE(path.string());
    // On a thread of its own, so that a read waiting for a writer is seen.
    std::promise<vesmire::Result<UpdaterSettings>> promise;
    auto future = promise.get_future();
    std::thread reader([&] { promise.set_value(vesmire::updates::settings_with_overrides(
                             app.handle.context(), UpdateOverrides{nullptr, path.c_str(), nullptr})); });
    // A hang detector only.
    if (future.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
      ADD_FAILURE() << "still waiting to read the CA file";
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the read end
    }
    reader.join();
    auto settings = future.get();
    const vesmire::Error* error = vesmire::error_of(settings);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "VESMIRE_UPDATE_CA_FILE 不是普通文件：" + path.string());
    EXPECT_TRUE(error->stands_alone);
  }
  fs::remove_all(dir);
}

TEST(UpdateSettings, AnEndpointIsKeptAsTheOneAddressTheUpdaterAndCurlRead) {
  fake::Service service;
  const fs::path dir = scratch("endpoints");
  KeyPair keys(dir / "keys");
  const std::string host(vesmire::config::service_host), port = std::to_string(service.port());
  const std::string manifest_text = manifest("0.0.1", service.origin("/download/x"), "x");
  serve_text(service, "latest.json", manifest_text);
  serve_text(service, "latest%20json", manifest_text);
  struct Case {
    std::string typed, kept;  // `kept` empty: refused, with `refusal` as the message
    std::string refusal = {};
  };
  const std::string manifest_address = "https://" + host + ":" + port + "/download/latest.json";
  const Case cases[] = {
      {manifest_address, manifest_address},
      {"HTTPS://" + host + ":" + port + "/download/latest.json", manifest_address},
      {" https://" + host + ":" + port + "/download/latest.json\t", manifest_address},
      {"https:" + host + ":" + port + "/download/latest.json", manifest_address},
      {"https:127.0.0.1:" + port + "/download/latest.json", "https://127.0.0.1:" + port + "/download/latest.json"},
      {"https://" + host + ":" + port + "/download/latest json", "https://" + host + ":" + port + "/download/latest%20json"},
      {"https://" + host + ":" + port + "/download/./latest.json#notes", manifest_address},
      {"http://" + host + ":" + port + "/download/latest.json", "", "VESMIRE_UPDATE_ENDPOINT 只能是 https 地址"},
      {"https://" + host + ":99999/download/latest.json", "", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: 端口号写得不对"},
      {"https://例子.com/latest.json", "", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: 不支持国际化域名"},
  };
  FakeApp app;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto settings = vesmire::updates::settings_with_overrides(
        app.handle.context(), UpdateOverrides{c.typed.c_str(), nullptr, nullptr});
    if (c.kept.empty()) {
      const vesmire::Error* error = vesmire::error_of(settings);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->message, c.refusal);
      continue;
    }
    ASSERT_FALSE(vesmire::error_of(settings)) << vesmire::error_of(settings)->message;
    UpdaterSettings kept = std::get<UpdaterSettings>(settings);
    EXPECT_EQ(kept.endpoint, c.kept);
    kept.pubkey = keys.pubkey_setting();
    kept.trust.ca_file = service.client().ca_file;
    kept.trust.resolve = service.client().resolve;
    auto made = vesmire::updates::Updater::make(kept);
    ASSERT_FALSE(vesmire::error_of(made)) << vesmire::error_of(made)->message;
    auto checked = std::get<vesmire::updates::Updater>(made).check();
    ASSERT_FALSE(vesmire::error_of(checked)) << vesmire::error_of(checked)->message;
    EXPECT_FALSE(std::get<std::optional<vesmire::updates::Update>>(checked));
  }
  fs::remove_all(dir);
}

TEST(UpdateSettings, ValuesCurlCouldNeverUseAreRefusedAndAnIpv6HostIsWrittenInItsOneForm) {
  const fs::path dir = scratch("never");
  const fs::path certificate = unrelated_ca(dir);
  const std::string pem = read_text(certificate);
  auto write = [&dir](const std::string& name, const std::string& text) {
    write_bytes(dir / name, Bytes(text.begin(), text.end()));
    return (dir / name).string();
  };
  const std::string no_certificate = write("words.pem", "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n");
  const std::string key_only = write("key.pem", read_text(dir / "other.key"));
  const std::string text_before = write("commented.pem", "# the test authority\n" + pem);
  // Certificates past the limit, as a bundle of every authority there is would be.
  std::string many;
  while (many.size() <= vesmire::updates::CA_FILE_LIMIT) many += pem;
  const std::string huge = write("huge.pem", many);

  struct Case {
    const char* endpoint;
    std::string ca_file;
    std::string refusal;  // empty: accepted
    std::string kept = {};
  };
  std::vector<Case> cases = {
      {"https://[:::]/m", "", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: IPv6 地址写得不对"},
      {"https://[::1::2]/m", "", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: IPv6 地址写得不对"},
      {"https://[12345::]/m", "", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: IPv6 地址写得不对"},
      {"https://[1:2:3:4:5:6:7:8:9]/m", "", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: IPv6 地址写得不对"},
      {"https://[::1.2.3.999]/m", "", "VESMIRE_UPDATE_ENDPOINT 不是合法网址: IPv6 地址写得不对"},
      {"https://[0:0:0:0:0:0:0:1]:8443/m", "", "", "https://[::1]:8443/m"},
      {"https://[2001:DB8::0:1]/m", "", "", "https://[2001:db8::1]/m"},
      {"https://vesmire.app:0/m", "", "VESMIRE_UPDATE_ENDPOINT 端口号不能是 0"},
      {"https://vesmire.app:00/m", "", "VESMIRE_UPDATE_ENDPOINT 端口号不能是 0"},
      {"https://user:secret@vesmire.app/m", "", "VESMIRE_UPDATE_ENDPOINT 不能带用户名或密码"},
      {"https://user@vesmire.app/m", "", "VESMIRE_UPDATE_ENDPOINT 不能带用户名或密码"},
      {"https://a%3Db/m", "", "VESMIRE_UPDATE_ENDPOINT 主机名里有 curl 不接受的字符“=”"},
      {nullptr, no_certificate, "VESMIRE_UPDATE_CA_FILE 证书文件里没有证书：" + no_certificate},
      {nullptr, key_only, "VESMIRE_UPDATE_CA_FILE 证书文件里没有证书：" + key_only},
      {nullptr, text_before, ""},
      {nullptr, huge, "VESMIRE_UPDATE_CA_FILE 证书文件太大（超过 8 MiB）：" + huge},
  };
  std::vector<std::string> hosts;
  for (char refused : std::string_view("=&'()*,;+$!\"{}`")) hosts.push_back("https://a" + std::string(1, refused) + "b/m");
  for (const std::string& host : hosts)
    cases.push_back({host.c_str(), "", "VESMIRE_UPDATE_ENDPOINT 主机名里有 curl 不接受的字符“" + host.substr(9, 1) + "”"});
  FakeApp app;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint ? c.endpoint : c.ca_file);
    auto settings = vesmire::updates::settings_with_overrides(
        app.handle.context(), UpdateOverrides{c.endpoint, c.ca_file.empty() ? nullptr : c.ca_file.c_str(), nullptr});
    if (!c.refusal.empty()) {
      const vesmire::Error* error = vesmire::error_of(settings);
      EXPECT_TRUE(error) << "accepted";
      if (!error) continue;
      EXPECT_EQ(error->message, c.refusal);
      EXPECT_TRUE(error->stands_alone);
      continue;
    }
    EXPECT_FALSE(vesmire::error_of(settings)) << vesmire::error_of(settings)->message;
    if (vesmire::error_of(settings)) continue;
    const UpdaterSettings& kept = std::get<UpdaterSettings>(settings);
    EXPECT_EQ(kept.endpoint, c.kept.empty() ? vesmire::updates::settings_from(app.handle.context()).endpoint : c.kept);
    EXPECT_EQ(kept.trust.ca_file, c.ca_file);
  }
  fs::remove_all(dir);
}

// The system's certificate folder holds the service's authority (a folder of
// the test's own mounted over it); a CA file that does not is all the
// updater trusts, and the service is refused.
TEST(UpdateTrust, ACaFileIsTrustedInPlaceOfTheSystemFolder) {
  // Where curl looks when it is told nothing.
  std::string folder_in_use, bundle_in_use;
  {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> probe(curl_easy_init(), curl_easy_cleanup);
    char *folder = nullptr, *bundle = nullptr;
    curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &folder);
    curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &bundle);
    folder_in_use = folder ? folder : "";
    bundle_in_use = bundle ? bundle : "";
  }
  if (folder_in_use.empty()) GTEST_SKIP() << "this libcurl has no certificate folder of its own";
  if (own_mounts::in_child()) {
    ASSERT_EQ(::mount(variable("TEST_CA_FOLDER"), folder_in_use.c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    const std::string url = variable("TEST_MANIFEST");
    vesmire::updates::FetchTrust trust;
    trust.resolve = {variable("TEST_RESOLVE")};
    const vesmire::updates::FetchLimits limits{std::chrono::seconds(120), 1 << 20};
    // The system's own trust takes the service: the folder is in effect here.
    auto through_folder = vesmire::updates::fetch(url, limits, trust);
    ASSERT_FALSE(vesmire::error_of(through_folder)) << vesmire::error_of(through_folder)->message;
    trust.ca_file = variable("TEST_CA_FILE");
    auto with_file = vesmire::updates::fetch(url, limits, trust);
    ASSERT_TRUE(vesmire::error_of(with_file)) << "the folder's authority was trusted beside the CA file";
    EXPECT_TRUE(vesmire::error_of(with_file)->message.starts_with("服务器的证书不被信任，连接已拒绝。\n"))
        << vesmire::error_of(with_file)->message;
    return;
  }
  if (!own_mounts::available()) GTEST_SKIP() << "no user and mount namespaces on this machine";
  fake::Service service;
  serve_text(service, "latest.json", "{}");
  const fs::path dir = scratch("trust");
  const fs::path folder = dir / "certs";
  fs::create_directories(folder);
  const fs::path other = unrelated_ca(dir);
  // The folder holds the service's authority under its hashed name; a bundle
  // curl reads from inside it holds only the unrelated one.
  if (fs::path(bundle_in_use).parent_path() == fs::path(folder_in_use))
    fs::copy_file(other, folder / fs::path(bundle_in_use).filename());
  std::string hash = run({"openssl", "x509", "-hash", "-noout", "-in", service.client().ca_file});
  hash.erase(hash.find_last_not_of("\n") + 1);
  fs::copy_file(service.client().ca_file, folder / (hash + ".0"));
  EXPECT_EQ(own_mounts::run_this_test({"TEST_CA_FOLDER=" + folder.string(), "TEST_CA_FILE=" + other.string(),
                                       "TEST_MANIFEST=" + service.origin("/download/latest.json"),
                                       "TEST_RESOLVE=" + service.client().resolve.front()}),
            "exit 0");
  fs::remove_all(dir);
}

// A full disk and a read-only folder, where the program file lives.
TEST(UpdateInstall, AFailureOfTheSystemIsToldInOurWords) {
  if (own_mounts::in_child()) {
    const fs::path full = variable("TEST_FULL"), read_only = variable("TEST_READ_ONLY");
    ASSERT_EQ(::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k"), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("tmpfs", read_only.c_str(), "tmpfs", MS_RDONLY, "size=4k"), 0) << std::strerror(errno);
    UpdaterSettings settings;
    settings.endpoint = "https://" + std::string(vesmire::config::service_host) + "/download/latest.json";
    settings.pubkey = read_text(variable("TEST_PUBKEY"));
    settings.current_version = "0.1.13";
    const Bytes package = read_bytes(STAND_IN_NEW);
    const vesmire::updates::Update update{"0.2.0", "0.1.13", "https://x/", read_text(variable("TEST_SIGNATURE"))};
    struct Case {
      fs::path folder;
      bool traditional;
      std::string said;
    };
    const Case cases[] = {
        {full, false, "写入新程序失败：磁盘空间不足。"},
        {full, true, "寫入新程式失敗：磁碟空間不足。"},
        {read_only, false, "无法在程序所在的文件夹写入：这个位置只能读取，不能写入。"},
        {read_only, true, "無法在程式所在的資料夾寫入：這個位置只能讀取，不能寫入。"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.said);
      settings.program = (c.folder / "vesmire").string();
      vesmire::TRADITIONAL = c.traditional;
      auto made = vesmire::updates::Updater::make(settings);
      ASSERT_FALSE(vesmire::error_of(made)) << vesmire::error_of(made)->message;
      auto installed = std::get<vesmire::updates::Updater>(made).install(update, package);
      vesmire::TRADITIONAL = 0;
      ASSERT_TRUE(vesmire::error_of(installed));
      EXPECT_EQ(vesmire::error_of(installed)->message, c.said);
      EXPECT_TRUE(fs::is_empty(c.folder)) << "a temporary file was left";
    }
    return;
  }
  if (!own_mounts::available()) GTEST_SKIP() << "no user and mount namespaces on this machine";
  const fs::path dir = scratch("install");
  fs::create_directories(dir / "full");
  fs::create_directories(dir / "read-only");
  KeyPair keys(dir / "keys");
  write_bytes(dir / "package", read_bytes(STAND_IN_NEW));
  const std::string pubkey = keys.pubkey_setting(), signature = base64(keys.sign(dir / "package", "version:0.2.0"));
  write_bytes(dir / "pubkey", Bytes(pubkey.begin(), pubkey.end()));
  write_bytes(dir / "signature", Bytes(signature.begin(), signature.end()));
  EXPECT_EQ(own_mounts::run_this_test({"TEST_FULL=" + (dir / "full").string(),
                                       "TEST_READ_ONLY=" + (dir / "read-only").string(),
                                       "TEST_PUBKEY=" + (dir / "pubkey").string(),
                                       "TEST_SIGNATURE=" + (dir / "signature").string()}),
            "exit 0");
  fs::remove_all(dir);
}

}  // namespace
