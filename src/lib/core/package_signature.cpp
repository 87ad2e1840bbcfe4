/*
 * Reads minisign keys and signatures and decides whether an update package is acceptable. Keys and
 * signatures arrive as base64 of a small text file whose key and signature lines are base64 again,
 * so they are decoded twice. A caller reads the key, checks the package against its signature and
 * only then checks the version, because the version check reads the trusted comment without
 * verifying it. Each check stops at its first failure and returns the reason as text.
 */
#include "package_signature.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "version_order.h"

namespace tonvela {
namespace {

constexpr std::size_t kTagBytes = 2;
constexpr std::size_t kIdBytes = 8;
constexpr std::size_t kKeyBytes = crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureBytes = crypto_sign_BYTES;
constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Four characters give three bytes, and the extra 3 cover an incomplete last group: 56
  // characters reserve 45 bytes and use at most 42.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder can succeed after stopping at a foreign character, so the
  // end must also be the end of the text; a trailing line break is refused this way.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines of a small text file; a final line break ends the last line rather than starting
// another, and a carriage return before a line break is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The lines are views into the given text, so the decoded bytes behind it must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t at = text.find('\n');
    std::string_view line = text.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (at == std::string_view::npos) break;
    text = text.substr(at + 1);
  }
  return lines;
}

std::string_view as_text(const std::vector<unsigned char>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// sodium_init gives 0 the first time and 1 when it has already run, so calling this again is fine;
// only a negative result is a failure.
bool sodium_ready() { return sodium_init() >= 0; }

// The four lines of a minisign signature file given as base64, or nullopt.
std::optional<std::vector<std::string>> signature_file_lines(std::string_view signature) {
  const auto file = from_base64(signature);
  if (!file) return std::nullopt;
  const auto lines = lines_of(as_text(*file));
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::nullopt;
  }
  // Copied into strings because the views point into the decoded file, which is gone once this
  // function returns.
  return std::vector<std::string>(lines.begin(), lines.end());
}

// A character a version text can hold; anything else ends a token of the trusted comment.
bool in_version(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
         c == '+' || c == '-';
}

std::string_view without_v(std::string_view version) {
  if (version.starts_with('v') || version.starts_with('V')) version.remove_prefix(1);
  return version;
}

}  // namespace

std::string key_id_text(const std::array<unsigned char, 8>& id) {
  // Minisign reads the id as a little-endian number.
  std::string out;
  // Counts down from the last byte, so the bytes 01 02 03 04 05 06 07 08 print as
  // 0807060504030201. The test runs before the decrement, which keeps the unsigned index from
  // wrapping inside the loop.
  for (std::size_t i = id.size(); i-- > 0;) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", id[i]);
    out += digits;
  }
  return out;
}

Result<SigningKey> read_signing_key(std::string_view manifest_text) {
  if (!sodium_ready()) return Error{"the signature library cannot start"};
  const auto file = from_base64(manifest_text);
  if (!file) return Error{"the update key is not base64 text"};
  const auto lines = lines_of(as_text(*file));
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
    return Error{"the update key is not a minisign public key file"};
  }
  const auto raw = from_base64(lines[1]);
  // The exact length, 2 + 8 + 32 = 42 bytes, keeps the tag test and both copies below within the
  // decoded bytes.
  if (!raw || raw->size() != kTagBytes + kIdBytes + kKeyBytes) {
    return Error{"the update key's key line is not a minisign public key"};
  }
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return Error{"the update key is not an Ed25519 key"};
  }
  SigningKey key;
  std::memcpy(key.id.data(), raw->data() + kTagBytes, kIdBytes);
  std::memcpy(key.key.data(), raw->data() + kTagBytes + kIdBytes, kKeyBytes);
  return key;
}

Status check_package_signature(std::string_view package, std::string_view signature,
                               const SigningKey& key) {
  if (!sodium_ready()) return Error{"the signature library cannot start"};
  const std::string not_minisign = "the package's signature is not a minisign signature";
  // Decoded here only to tell bad base64 from a bad file in the error text; signature_file_lines
  // decodes it again.
  if (!from_base64(signature)) return Error{not_minisign + " (not base64 text)"};
  const auto read = signature_file_lines(signature);
  if (!read) return Error{not_minisign + " file"};
  const std::vector<std::string>& lines = *read;
  const auto raw = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // The file signature line must be 2 + 8 + 64 = 74 bytes and the global one 64, since the code
  // below reads both at fixed offsets.
  if (!raw || raw->size() != kTagBytes + kIdBytes + kSignatureBytes || !global ||
      global->size() != kSignatureBytes) {
    return Error{not_minisign + " (wrong signature lines)"};
  }
  const bool prehashed = (*raw)[0] == 'E' && (*raw)[1] == 'D';
  if (!prehashed && !((*raw)[0] == 'E' && (*raw)[1] == 'd')) {
    return Error{"the package's signature uses an unknown algorithm"};
  }
  std::array<unsigned char, kIdBytes> id;
  std::memcpy(id.data(), raw->data() + kTagBytes, kIdBytes);
  // Matching ids prove nothing by themselves, as the verification below uses the key alone; the
  // test lets the error name both keys.
  if (id != key.id) {
    return Error{"the package is signed by another key (" + key_id_text(id) + ", expected " +
                 key_id_text(key.id) + ")"};
  }
  const unsigned char* sig = raw->data() + kTagBytes + kIdBytes;

  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash;
  const auto* message = reinterpret_cast<const unsigned char*>(package.data());
  std::size_t message_size = package.size();
  // The hash must be made at its full 64 bytes: BLAKE2b mixes the output length into the result,
  // so a shorter hash is not the start of a longer one and the signature would not match.
  if (prehashed) {
    crypto_generichash(hash.data(), hash.size(), message, message_size, nullptr, 0);
    message = hash.data();
    message_size = hash.size();
  }
  if (crypto_sign_verify_detached(sig, message, message_size, key.key.data()) != 0) {
    return Error{"the package does not match its signature"};
  }

  // The global signature covers the file signature followed by the trusted comment's text.
  const std::string_view comment = std::string_view(lines[2]).substr(kTrusted.size());
  // Only the 64 signature bytes go in, without the tag and key id that precede them, and the
  // comment goes in without its "trusted comment: " prefix.
  std::vector<unsigned char> signed_comment(sig, sig + kSignatureBytes);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0) {
    return Error{"the signature's trusted comment does not match its global signature"};
  }
  return {};
}

Status check_signed_version(std::string_view signature, std::string_view version,
                            std::string_view running_version) {
  const auto lines = signature_file_lines(signature);
  if (!lines) return Error{"the package's signature is not a minisign signature file"};
  const std::string_view comment = std::string_view((*lines)[2]).substr(kTrusted.size());
  const std::string_view wanted = without_v(version);
  bool named = false;
  // Cuts the comment into runs of version characters and compares whole runs.
  // "file:tonvela_1.0.5_x86_64" gives "file", "tonvela", "1.0.5", "x86" and "64", so "1.0" does
  // not match it. A dot continues a run: "1.0.5.tar" is one token and does not name 1.0.5.
  for (std::size_t at = 0; at < comment.size() && !named;) {
    if (!in_version(comment[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < comment.size() && in_version(comment[end])) ++end;
    // Without the test for empty, a version of "v" would match a lone "v" in the comment, since
    // both are empty once the letter is dropped.
    named = !wanted.empty() && without_v(comment.substr(at, end - at)) == wanted;
    at = end;
  }
  if (!named) {
    // Both texts come from the update's answer and may be long, so the message quotes at most 64
    // and 200 characters of them.
    return Error{"the package was not signed as version " + std::string(version).substr(0, 64) +
                 " (its signed comment is \"" + std::string(comment).substr(0, 200) + "\")"};
  }
  const auto published = parse_version(version);
  const auto running = parse_version(running_version);
  // A version that cannot be parsed, on either side, refuses the package just as an equal or older
  // one does.
  if (!published || !running || compare_versions(*published, *running) <= 0) {
    return Error{"version " + std::string(version).substr(0, 64) +
                 " is not newer than the running " + std::string(running_version)};
  }
  return {};
}

}  // namespace tonvela
