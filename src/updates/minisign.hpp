#pragma once
// Minisign public keys and signatures, checked with libsodium. A package is
// trusted only when its signature names our key, verifies over the package
// (prehashed with BLAKE2b-512 or, in the legacy form, over the bytes
// themselves), its global signature covers the trusted comment, and that
// comment names the version the package is announced as.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vesmire::updates {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signed message is BLAKE2b-512 of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " label
  std::array<std::uint8_t, 64> global_signature{};
};

// The key as the configuration holds it: base64 of the two-line public-key
// file (the line after the untrusted comment carries the key).
Result<PublicKey> read_public_key(std::string_view base64_file);

// A signature file's text: untrusted comment, signature, trusted comment,
// global signature.
Result<Signature> read_signature(std::string_view file_text);

// Both readings and every check; the error says which one failed.
Status verify_package(std::span<const std::uint8_t> package, std::string_view base64_signature_file,
                      const PublicKey& key, std::string_view version);

// Standard base64 with padding; nothing on any other character.
bool decode_base64(std::string_view text, std::string& out);

}  // namespace vesmire::updates
