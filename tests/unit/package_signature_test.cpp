/*
 * Checks the two gates a downloaded package passes: check_package_signature ties its bytes to a
 * minisign key, and check_signed_version ties the signature's trusted comment to the answered
 * version and the running one. The constants hold signatures over kPackage, test_key() reads the
 * matching key from the fixtures, and replaced() spoils a chosen fragment. base64() then wraps the
 * result, because the readers take a whole minisign file in base64. error_of gives nothing for an
 * accepted input, else a message the tests search for a fragment.
 */
#include "core/package_signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <sstream>
#include <string>

#include "error_of.h"

namespace tonvela {
namespace {
using testing::error_of;

// Made with Debian's minisign 0.11 from tests/fixtures/update-signing/test.key (key id
// F919BFA2CE6DFB92) over kPackage: `minisign -S` (pre-hashed, its default) and `minisign -S -l`
// (legacy); kOtherKey with a second key made by `minisign -G -W` (5EAE3E8C17BC5E35).
constexpr std::string_view kPackage = "a stand-in package\n";
// The cases below edit this text by exact fragments such as "RUSS", the timestamp and the last
// line, so a signature made anew needs those fragments changed with it.
constexpr std::string_view kPrehashed =
    "untrusted comment: signature from minisign secret key\n"
    "RUSS+23Oor8Z+TGSJr0hToZLvryJ+c6NLTmxfFW4vMIXA8ahjZnh6st5X8J+Mdydps/"
    "iFCzq1yL0p+TshG4HZnu68I7EByb8WgY=\n"
    "trusted comment: timestamp:1700000000\tfile:package.bin\thashed\n"
    "VSVr+3qoBEdnDp4Z27j0Q9xRoTlg9uHpDKwSjTKmjbbYW397nN7KXuDReRPH2+T2tMRnho6qEkeCmWc0H7qqDA==\n";
// The last line is written out again in the case "global signature of another comment"; the two
// copies must stay the same.
constexpr std::string_view kLegacy =
    "untrusted comment: signature from minisign secret key\n"
    "RWSS+23Oor8Z+doS1TfU7nGyxLGdfrIPfxt+iMz29qInLV8x6uZyv0QukL13BKbYOWjnO+C04Uu8GlI4njIu8/"
    "KODrAM2V5EZgQ=\n"
    "trusted comment: legacy\n"
    "TxnV0ZvZ8kdLO74BihBBGRTLZ4naTjnqDqmouIzyL92L916eLDC/90Jnec9OBnP+iZa5ezI3/pVn77gG+wG/CA==\n";
constexpr std::string_view kOtherKey =
    "untrusted comment: signature from minisign secret key\n"
    "RUQ1XrwXjD6uXnymQooBiz+/qGKybK9bKa3F/"
    "+HnyF1uk2V4xADDfp23K38zeYw0bHHniAGvhEnaMMMo6ekPi4e1RlQMO2KsfAs=\n"
    "trusted comment: timestamp:1797368653\tfile:package.bin\thashed\n"
    "d2kTvB0hIIP9R0yEm+IZW5W3uAI+F/Oj8BiFo4kWaoksqBml7tHaKUIwGb7qiC+DMY7G0QzNUeJ41rLZOwNhAg==\n";

std::string base64(std::string_view bytes) {
  // The length counts the terminating zero that sodium_bin2base64 writes, so the string starts one
  // too long: "hello" takes 9 characters here and 8 are returned.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

// Changes the first occurrence only. A fragment that is not there fails the test and the text
// comes back unchanged, so an edit that no longer applies does not go unnoticed. ASSERT cannot be
// used here, because it returns without a value.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  const std::size_t at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

std::string fixture_public_key_file() {
  std::ifstream in(std::string(TONVELA_SOURCE_DIR) + "/tests/fixtures/update-signing/test.pub");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

SigningKey test_key() {
  const auto key = read_signing_key(base64(fixture_public_key_file()));
  EXPECT_TRUE(key.ok()) << key.error();
  return *key;
}

TEST(PackageSignature, ManifestKeyText) {
  const SigningKey key = test_key();
  EXPECT_EQ(key_id_text(key.id), "F919BFA2CE6DFB92");

  const std::string file = fixture_public_key_file();
  // The texts fail at different layers: the base64 around the file, the file's lines, the
  // algorithm at the start of the key line, and that line's length (twelve characters put back as
  // ten). The message has to name the layer.
  const struct {
    std::string text;
    const char* says;
  } bad[] = {
      {"", "not a minisign public key file"},
      {"not base64!", "not base64"},
      {file, "not base64"},  // the file itself, not its base64
      {base64(file.substr(file.find('\n') + 1)), "not a minisign public key file"},
      {base64(replaced(file, "RWSS", "RUSS")), "not an Ed25519 key"},
      {base64(replaced(file, "Wy2ksyuTuUo0", "Wy2ksyuTuU")), "key line"},
      {base64(std::string(kPrehashed)), "not a minisign public key file"},
  };
  for (const auto& c : bad) {
    const auto key = read_signing_key(c.text);
    ASSERT_FALSE(key.ok()) << c.text;
    EXPECT_NE(key.error().find(c.says), std::string::npos) << c.text << ": " << key.error();
  }
}

TEST(PackageSignature, BothAlgorithmsVerifyTheRightPackage) {
  const SigningKey key = test_key();
  for (std::string_view signature : {kPrehashed, kLegacy}) {
    EXPECT_EQ(error_of(check_package_signature(kPackage, base64(signature), key)), std::nullopt)
        << signature;
    // Line breaks as a Windows editor writes them change nothing the signatures cover.
    std::string crlf;
    // The breaks change before the base64 is made, so the reader itself has to drop the "\r"; left
    // on the trusted comment it would spoil the global signature, which covers that text.
    for (char c : signature) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(error_of(check_package_signature(kPackage, base64(crlf), key)), std::nullopt);
  }
}

TEST(PackageSignature, RefusesWhatTheKeyDidNotSign) {
  const SigningKey key = test_key();
  // Same length and one byte different, so only the content can give it away. The table keeps a
  // view of this string, which has to outlive it.
  const std::string tampered = replaced(kPackage, "stand-in", "stand_in");
  // The rows also show which check speaks first. kOtherKey is refused by its key id, with both ids
  // in the message; given our id it gets past that step and fails on the signature itself. A
  // changed trusted comment is refused although the package still matches.
  const struct {
    const char* name;
    std::string_view package;
    std::string signature;
    const char* says;
  } cases[] = {
      {"tampered, pre-hashed", tampered, base64(kPrehashed), "does not match its signature"},
      {"tampered, legacy", tampered, base64(kLegacy), "does not match its signature"},
      {"one byte more", "a stand-in package\n\n", base64(kPrehashed), "does not match"},
      {"empty package", "", base64(kLegacy), "does not match"},
      {"another key", kPackage, base64(kOtherKey),
       "signed by another key (5EAE3E8C17BC5E35, expected F919BFA2CE6DFB92)"},
      // Another key's signature that claims our key id still fails the key's check.
      {"another key under our id", kPackage,
       base64(replaced(kOtherKey, "RUQ1XrwXjD6uXn", "RUSS+23Oor8Z+T")), "does not match"},
      // A pre-hashed signature presented as legacy signs the hash, not the file.
      {"algorithm swapped", kPackage, base64(replaced(kPrehashed, "RUSS", "RWSS")),
       "does not match"},
      {"unknown algorithm", kPackage, base64(replaced(kPrehashed, "RUSS", "RXSS")),
       "unknown algorithm"},
      {"trusted comment changed", kPackage,
       base64(replaced(kPrehashed, "timestamp:1700000000", "timestamp:1800000000")),
       "trusted comment"},
      {"global signature of another comment", kPackage,
       base64(replaced(kPrehashed,
                       "VSVr+3qoBEdnDp4Z27j0Q9xRoTlg9uHpDKwSjTKmjbbYW397nN7KXuDReRPH2+"
                       "T2tMRnho6qEkeCmWc0H7qqDA==",
                       "TxnV0ZvZ8kdLO74BihBBGRTLZ4naTjnqDqmouIzyL92L916eLDC/90Jnec9OBnP+iZa5ezI3/"
                       "pVn77gG+wG/CA==")),
       "trusted comment"},
      {"no signature", kPackage, "", "not a minisign signature"},
      {"signature file not wrapped in base64", kPackage, std::string(kPrehashed), "not base64"},
      {"base64 of something else", kPackage, base64("hello"), "not a minisign signature"},
      {"global signature missing", kPackage,
       base64(std::string(kPrehashed.substr(0, kPrehashed.rfind("VSVr")))),
       "not a minisign signature"},
      {"signature line cut short", kPackage, base64(replaced(kPrehashed, "b8WgY=", "")),
       "not a minisign signature"},
  };
  for (const auto& c : cases) {
    const auto refusal = error_of(check_package_signature(c.package, c.signature, key));
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_NE(refusal->find(c.says), std::string::npos) << c.name << ": " << *refusal;
  }
}

// The answer's version is not signed; a package signed for 1.0.3 served under an answer that
// says 9.9.9 was installed. What the release's signature says decides.
TEST(PackageSignature, TheSignedCommentNamesTheAnsweredVersion) {
  // Puts in another trusted comment without signing anew. The accepted rows therefore show that
  // check_signed_version reads the comment but does not verify it; check_package_signature does,
  // and refuses such a change above, so a signature has to pass both.
  const auto signed_as = [](std::string_view comment) {
    return base64(replaced(kPrehashed, "timestamp:1700000000\tfile:package.bin\thashed", comment));
  };
  const std::string release = "timestamp:1700000000\tfile:tonvela_1.0.5_x86_64\thashed";
  const struct {
    std::string comment;
    const char* version;
    const char* says;  // nullptr: accepted
  } cases[] = {
      {release, "1.0.5", nullptr},
      {release, "v1.0.5", nullptr},
      {"file:tonvela_v2.0.0-rc.1_aarch64", "2.0.0-rc.1", nullptr},
      {"tonvela 1.1.0", "1.1.0", nullptr},
      {"timestamp:1700000000\tfile:tonvela_1.0.3_x86_64\thashed", "9.9.9",
       "not signed as version 9.9.9"},
      {"file:tonvela_1.0.50_x86_64", "1.0.5", "not signed as version"},
      {"file:tonvela_11.0.5_x86_64", "1.0.5", "not signed as version"},
      {"file:tonvela_1.0.5-rc.1_x86_64", "1.0.5", "not signed as version"},
      {"file:tonvela_1.0.5.1_x86_64", "1.0.5", "not signed as version"},
      {"timestamp:1700000000\tfile:package.bin\thashed", "1.0.5", "not signed as version"},
      {"", "1.0.5", "not signed as version"},
      // Signed as what it is, but not newer than the running 1.0.4.
      {"file:tonvela_1.0.4_x86_64", "1.0.4", "not newer than the running 1.0.4"},
      {"file:tonvela_1.0.3_x86_64", "1.0.3", "not newer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment + " / " + c.version);
    const auto refusal = error_of(check_signed_version(signed_as(c.comment), c.version, "1.0.4"));
    if (!c.says) {
      EXPECT_EQ(refusal, std::nullopt);
    } else {
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find(c.says), std::string::npos) << *refusal;
    }
  }
  // 1.0.5 is newer than 1.0.4, so the refusal can only come from the text, which is no signature
  // file.
  EXPECT_NE(error_of(check_signed_version(base64("hello"), "1.0.5", "1.0.4")), std::nullopt);
}

}  // namespace
}  // namespace tonvela
