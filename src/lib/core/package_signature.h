// Signatures of update packages in the minisign format: Ed25519 over the file ("Ed") or over
// its BLAKE2b-512 hash ("ED", minisign's default), plus a global signature over the signature
// and its trusted comment, so that the comment cannot be swapped either.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "result.h"

namespace tonvela {

struct SigningKey {
  std::array<unsigned char, 8> id;
  std::array<unsigned char, 32> key;
};

// The manifest's key text: base64 of a minisign public key file (a comment line, then the
// base64 of the "Ed" tag, the key id and the key). The error text says what is wrong.
Result<SigningKey> read_signing_key(std::string_view manifest_text);

// The key id as minisign prints it (hexadecimal, upper case).
std::string key_id_text(const std::array<unsigned char, 8>& id);

// Checks `package` against `signature`, the base64 of a minisign signature file. Ok when the
// package is signed by `key` and neither it nor the trusted comment was changed; otherwise the
// reason for refusing it.
Status check_package_signature(std::string_view package, std::string_view signature,
                               const SigningKey& key);

// Binds the answer's unsigned `version` to what was signed, so that an older signed package
// cannot be served under a newer version (a rollback). `signature` is one that
// check_package_signature accepted; its trusted comment must hold `version` as a whole token,
// as the release's file name in "file:tonvela_1.0.5_x86_64" holds it (a leading "v" on either
// side does not count), and `version` must be newer than `running_version`. Ok when both hold;
// otherwise the reason for refusing the package.
Status check_signed_version(std::string_view signature, std::string_view version,
                            std::string_view running_version);

}  // namespace tonvela
