// Signatures made by minisign itself, read and checked by ours.
#include <gtest/gtest.h>

#include "update_fixture.hpp"
#include "../scratch_home.hpp"

namespace {

using namespace update_fixture;
using vesmire::updates::read_public_key;
using vesmire::updates::verify_package;

// Checks package signatures made with two key pairs, of which only one is the key the verifier is
// given. The folder and the key pairs are created once for the suite and shared through static
// pointers. The main test runs a table of signature files and package bytes through verify_package
// and looks for the matching error, or for none. The remaining tests use no key pair: they read
// broken public keys and compare version numbers pairwise.
struct Keys : ::testing::Test {
  static void SetUpTestSuite() {
    dir = new fs::path(fresh_folder("signature-test"));
    ours = new KeyPair(*dir / "ours");
    theirs = new KeyPair(*dir / "theirs");
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir);
    delete ours;
    delete theirs;
    delete dir;
  }
  static fs::path* dir;
  static KeyPair *ours, *theirs;
};
fs::path* Keys::dir;
KeyPair* Keys::ours;
KeyPair* Keys::theirs;

// Replaces the first occurrence only. If `from` is missing, the expectation records it and
// string::replace then throws, because npos lies past the end of the text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST_F(Keys, OnlyAPackageSignedByOurKeyForTheAnnouncedVersionPasses) {
  const fs::path file = *dir / "package";
  const Bytes package = {'n', 'e', 'w', '\0', 0xff, '\n', 'p', 'r', 'o', 'g', 'r', 'a', 'm'};
  write_bytes(file, package);
  Bytes changed = package;
  // Turns the 0xff at index 4 into 0xfe: the length stays 13 and a single bit differs from what
  // was signed.
  changed[4] ^= 1;

  const std::string good = ours->sign(file, "timestamp:1797000000\tversion:0.2.0");
  struct Case {
    const char* name;
    std::string signature_file;
    Bytes bytes;
    const char* error;  // part of the description; null when it must pass
  };
  // All signatures are made over the unchanged file on disk; `changed` exists only in memory. The
  // legacy signature relabelled "ED" fails because it covers the package itself, while that label
  // stands for a signature over its hash.
  const Case cases[] = {
      {"prehashed", good, package, nullptr},
      {"legacy", ours->sign(file, "version:0.2.0", true), package, nullptr},
      {"another key", theirs->sign(file, "version:0.2.0"), package, "不是本程序的更新密钥"},
      {"package changed after signing", good, changed, "签名不符"},
      {"legacy signature read as prehashed", with_algorithm(ours->sign(file, "version:0.2.0", true), "ED"), package,
       "签名不符"},
      // An old package's signature with the new version written into its comment.
      {"trusted comment changed", replaced(ours->sign(file, "version:0.1.9"), "version:0.1.9", "version:0.2.0"),
       package, "可信注释被改动过"},
      {"signed for another version", ours->sign(file, "version:0.1.9"), package, "不符"},
      {"signed for two versions", ours->sign(file, "version:0.2.0 version:0.1.9"), package, "不符"},
      {"no version named", ours->sign(file, "timestamp:1797000000\tfile:package"), package, "没有写明版本"},
      {"unknown algorithm", with_algorithm(good, "Xx"), package, "算法不受支持"},
      {"not a signature file", "untrusted comment: x\nnot base64!\n", package, "格式不对"},
  };
  const auto key = std::get<vesmire::updates::PublicKey>(read_public_key(ours->pubkey_setting()));
  for (const auto& c : cases) {
    // The signature file's text is passed base64-encoded. An empty result means the package
    // passed, so rows with a null `error` expect no value.
    auto result = verify_package(c.bytes, base64(c.signature_file), key, "0.2.0");
    if (!c.error) {
      EXPECT_FALSE(result) << c.name << ": " << result->message;
    } else {
      ASSERT_TRUE(result) << c.name;
      EXPECT_NE(result->message.find(c.error), std::string::npos) << c.name << ": " << result->message;
    }
  }
}

TEST(PublicKey, TheBuiltInKeyReadsAndBrokenKeysDoNot) {
  EXPECT_FALSE(vesmire::error_of(read_public_key(vesmire::config::updater_pubkey)));
  for (std::string broken : {std::string(""), std::string("@@@@"), base64("untrusted comment: k\n"),
                             base64("untrusted comment: k\nRWQ=\n"), base64("no comment\nRWT9Y/Ospbw75a4aNdnUD4wIbhWvoEsGgd7tNTcJP+QVaugj3Ez2TPXE\n")})
    EXPECT_TRUE(vesmire::error_of(read_public_key(broken))) << broken;
}

TEST(Versions, PrecedenceFollowsSemanticVersioning) {
  // Each is below the next.
  const char* ordered[] = {"0.1.13", "0.1.14-alpha", "0.1.14-alpha.1", "0.1.14-alpha.beta", "0.1.14-beta.2",
                           "0.1.14-beta.11", "0.1.14-rc.1", "0.1.14", "0.2.0", "0.10.0", "1.0.0"};
  for (std::size_t i = 0; i < std::size(ordered); ++i)
    for (std::size_t j = 0; j < std::size(ordered); ++j) {
      // Every ordered pair is compared, so both directions and equality are covered. The list
      // needs numeric parts compared as numbers (beta.2 below beta.11, 0.2.0 below 0.10.0) and a
      // number ranked below a word (alpha.1 below alpha.beta).
      int c = vesmire::updates::compare_versions(vesmire::read_semver(ordered[i]), vesmire::read_semver(ordered[j]));
      EXPECT_EQ(c < 0, i < j) << ordered[i] << " vs " << ordered[j];
      EXPECT_EQ(c == 0, i == j) << ordered[i] << " vs " << ordered[j];
    }
  // Build metadata after the plus sign plays no part in precedence.
  EXPECT_EQ(vesmire::updates::compare_versions(vesmire::read_semver("1.0.0+a"), vesmire::read_semver("1.0.0+b")), 0);
}

}  // namespace
