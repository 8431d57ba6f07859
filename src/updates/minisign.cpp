/*
 * Decodes minisign key and signature files from base64 and checks a package against them. Both
 * readers cut the decoded text into lines, decode the lines that carry binary data and copy fixed
 * slices into a PublicKey or Signature, refusing any other length. verify_package() runs its
 * checks in an order that matters: the package signature first, then the global signature over the
 * trusted comment, and only then does it read the version words in that comment. The first failure
 * returns its own message; success is an empty Status.
 */
#include "updates/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/script_flag.hpp"

namespace vesmire::updates {

namespace {

namespace text {
inline constexpr ScriptText KEY_NOT_BASE64{"公钥不是有效的 base64", "公鑰不是有效的 base64"};
inline constexpr ScriptText KEY_FILE_FORM{"公钥文件格式不对", "公鑰檔案格式不對"};
inline constexpr ScriptText KEY_FORM{"公钥格式不对", "公鑰格式不對"};
inline constexpr ScriptText SIGNATURE_FILE_FORM{"签名文件格式不对", "簽章檔案格式不對"};
inline constexpr ScriptText SIGNATURE_FORM{"签名格式不对", "簽章格式不對"};
inline constexpr ScriptText ALGORITHM{"签名算法不受支持", "簽章演算法不受支援"};
inline constexpr ScriptText NO_SODIUM{"验签组件无法初始化", "驗簽元件無法初始化"};
inline constexpr ScriptText SIGNATURE_NOT_BASE64{"签名不是有效的 base64", "簽章不是有效的 base64"};
// The first {} takes the key id found in the signature, the second the updater's own, in the order
// verify_package() passes them.
inline constexpr ScriptText FOREIGN_KEY{"签名的密钥 {} 不是本程序的更新密钥 {}", "簽章的金鑰 {} 不是本程式的更新金鑰 {}"};
inline constexpr ScriptText NOT_MATCHING{"更新包的签名不符", "更新檔的簽章不符"};
inline constexpr ScriptText COMMENT_CHANGED{"签名的可信注释被改动过", "簽章的可信註解被改動過"};
inline constexpr ScriptText NO_VERSION{"签名没有写明版本", "簽章沒有寫明版本"};
inline constexpr ScriptText OTHER_VERSION{"签名写明的版本与公布的版本 {} 不符", "簽章寫明的版本與公布的版本 {} 不符"};
}  // namespace text

constexpr std::string_view UNTRUSTED = "untrusted comment: ";
constexpr std::string_view TRUSTED = "trusted comment: ";

// Lines split at LF, a CR before it dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // An empty text gives no lines, and a final LF adds no empty one: "a", CR LF, "b", LF gives "a"
  // and "b". The views point into `text`, which must outlive them.
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool sodium_ready() {
  // The static local calls sodium_init() once, even when several threads arrive together. A result
  // of 1 means the library was already set up, so only a negative one is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
  // Minisign prints the id as a little-endian number.
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  // From the last byte down, high half first: the bytes 01 02 03 04 05 06 07 08 read
  // 0807060504030201.
  for (int i = 7; i >= 0; --i) {
    text += digits[id[i] >> 4];
    text += digits[id[i] & 15];
  }
  return text;
}

// The "version:" words of a trusted comment (tab- or space-separated).
std::vector<std::string_view> versions_named(std::string_view comment) {
  std::vector<std::string_view> named;
  while (!comment.empty()) {
    auto end = comment.find_first_of(" \t");
    std::string_view word = comment.substr(0, end);
    // The 8 is the length of "version:". A comment of "timestamp:5", a tab and "version:1.2.0"
    // gives just "1.2.0"; a space straight after the colon gives an empty version, which matches
    // no real one.
    if (word.starts_with("version:")) named.push_back(word.substr(8));
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return named;
}

}  // namespace

bool decode_base64(std::string_view text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  // Room for the longest result: 56 characters give up to 42 bytes. Padding makes the real length
  // shorter, and the resize() below trims to it.
  out.assign(text.size() / 4 * 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at a character it does not know and still reports
  // success, so the end reached must also be the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return false;
  out.resize(length);
  return true;
}

Result<PublicKey> read_public_key(std::string_view base64_file) {
  std::string file;
  if (!decode_base64(base64_file, file)) return Error{in_current_script(text::KEY_NOT_BASE64)};
  auto lines = lines_of(file);
  if (lines.size() < 2 || !lines[0].starts_with(UNTRUSTED)) return Error{in_current_script(text::KEY_FILE_FORM)};
  std::string raw;
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42. The length is tested first so that
  // the copies below stay inside `raw`.
  if (!decode_base64(lines[1], raw) || raw.size() != 42 || raw.compare(0, 2, "Ed") != 0)
    return Error{in_current_script(text::KEY_FORM)};
  PublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, 8);
  std::memcpy(key.key.data(), raw.data() + 10, 32);
  return key;
}

Result<Signature> read_signature(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() < 4 || !lines[0].starts_with(UNTRUSTED) || !lines[2].starts_with(TRUSTED))
    return Error{in_current_script(text::SIGNATURE_FILE_FORM)};
  Signature sig;
  std::string raw;
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
  if (!decode_base64(lines[1], raw) || raw.size() != 74) return Error{in_current_script(text::SIGNATURE_FORM)};
  if (raw.compare(0, 2, "ED") == 0)
    sig.prehashed = true;
  else if (raw.compare(0, 2, "Ed") != 0)
    return Error{in_current_script(text::ALGORITHM)};
  std::memcpy(sig.key_id.data(), raw.data() + 2, 8);
  std::memcpy(sig.signature.data(), raw.data() + 10, 64);
  sig.trusted_comment = lines[2].substr(TRUSTED.size());
  // This overwrites `raw`, so the key id and signature have to be copied out before it.
  if (!decode_base64(lines[3], raw) || raw.size() != 64) return Error{in_current_script(text::SIGNATURE_FORM)};
  std::memcpy(sig.global_signature.data(), raw.data(), 64);
  return sig;
}

Status verify_package(std::span<const std::uint8_t> package, std::string_view base64_signature_file,
                      const PublicKey& key, std::string_view version) {
  if (!sodium_ready()) return Error{in_current_script(text::NO_SODIUM)};
  std::string file;
  if (!decode_base64(base64_signature_file, file)) return Error{in_current_script(text::SIGNATURE_NOT_BASE64)};
  auto read = read_signature(file);
  if (auto* error = error_of(read)) return *error;
  const Signature& sig = std::get<Signature>(read);

  if (sig.key_id != key.key_id)
    return Error{in_current_script(text::FOREIGN_KEY, {key_id_text(sig.key_id), key_id_text(key.key_id)})};

  int bad;
  if (sig.prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    // Without a key and at its full 64 bytes this is plain BLAKE2b-512, the digest that was signed
    // in place of the package.
    crypto_generichash(digest, sizeof digest, package.data(), package.size(), nullptr, 0);
    bad = crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data());
  } else {
    bad = crypto_sign_verify_detached(sig.signature.data(), package.data(), package.size(), key.key.data());
  }
  if (bad) return Error{in_current_script(text::NOT_MATCHING)};

  // The global signature covers the 64 signature bytes followed by the comment without its label:
  // with the comment "version:1.2.0" that is 64 + 13 = 77 bytes.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()))
    return Error{in_current_script(text::COMMENT_CHANGED)};

  auto named = versions_named(sig.trusted_comment);
  if (named.empty()) return Error{in_current_script(text::NO_VERSION)};
  // Compared as text, not as version numbers, and every version named has to match: a comment
  // naming both 1.2.0 and 1.3.0 fails for either.
  if (std::any_of(named.begin(), named.end(), [&](std::string_view v) { return v != version; }))
    return Error{in_current_script(text::OTHER_VERSION, {version})};
  return std::nullopt;
}

}  // namespace vesmire::updates
