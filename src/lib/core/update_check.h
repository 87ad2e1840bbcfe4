// The update check's rules without any transport: which address is asked, and what an answer
// of the update server means for the running version.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tonvela {

inline constexpr std::chrono::milliseconds kUpdateCheckTimeout{10000};
// An answer is a short JSON record with release notes; anything larger is not one.
inline constexpr std::size_t kMaxUpdateAnswerBytes = 1024 * 1024;
// Its fields lie at most three levels deep (answer, platforms, entry); the room above that is
// for fields a later server may add.
inline constexpr int kMaxUpdateAnswerDepth = 16;
// The package is the program's executable (a few MiB); the cap leaves room to grow.
inline constexpr std::size_t kMaxPackageBytes = 128 * 1024 * 1024;
// A download may take long on a slow line, but not stand still.
inline constexpr std::chrono::milliseconds kPackageStallTimeout{30000};
// Nor last for ever: a few MiB arrive well within it even at a slow mobile line's pace.
inline constexpr std::chrono::milliseconds kPackageDeadline{10 * 60 * 1000};

// The total deadline of the package download. A test build may shorten it with `override_ms`,
// a count of milliseconds from 1 up to kPackageDeadline; anything else keeps kPackageDeadline.
std::chrono::milliseconds package_deadline(const char* override_ms);

inline constexpr std::string_view kUpdateTarget = "linux";

// The processor architecture the program was built for, in the update server's names
// ("x86_64", "aarch64", "x86", "arm", ...). The build, not the running kernel, decides which
// executable fits.
std::string_view build_architecture();

// Whether the build names a real update service: a verification key, and an endpoint outside
// the reserved ".invalid" domain (which never resolves, the placeholder's home). Without one
// the check answers "no update" without asking anybody.
bool updates_configured(std::string_view endpoint_template, std::string_view public_key);

// The endpoint template with {{target}}, {{arch}} and {{current_version}} filled in; an error
// when the result is not an https address.
Result<std::string> update_check_url(std::string_view endpoint_template, std::string_view target,
                                     std::string_view arch, std::string_view current_version);

// An https address with a host, of plain printable characters.
bool is_https_address(std::string_view url);

// An RFC 3339 date-time ("2024-05-01T12:30:00Z", fractions and offsets allowed), with real
// calendar dates.
bool is_rfc3339_date_time(std::string_view text);

struct UpdateFound {
  std::string version;  // as the server wrote it
  std::string date;     // pub_date, empty when the answer has none
  std::string notes;
  std::string url;        // the package, https
  std::string signature;  // base64 of the package's minisign signature file
  std::string raw_json;   // the answer's checked fields, compact
};
// The update found, nothing when there is none, or the reason the check failed.
using UpdateAnswer = Result<std::optional<UpdateFound>>;

// An empty body means no update. Otherwise the body must be a JSON object with a semantic
// `version`, optional `notes` (text) and `pub_date` (RFC 3339), and either a `platforms`
// object whose entry `platform` (e.g. "linux-x86_64") holds `url` and `signature`, or those
// two at the top. A missing or malformed part fails the check, and so does an answer nested
// deeper than kMaxUpdateAnswerDepth. A well-formed answer is an update only when its version is
// newer than `running_version`.
UpdateAnswer read_update_answer(std::string_view body, std::string_view platform,
                                std::string_view running_version);

// The record the page receives for a found update: available, currentVersion, version, date,
// body (the notes) and rawJson (the answer's checked fields as an object), as JSON text.
std::string update_record_json(const UpdateFound& update, std::string_view running_version);

}  // namespace tonvela
