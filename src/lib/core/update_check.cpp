/*
 * Fills in the address to ask, then turns the server's answer into an update, no update or an
 * error. An answer passes through a nesting check, the JSON parse and the field checks before its
 * version is compared with the running one, so a malformed answer is an error even when it is not
 * newer. A found update carries JSON rebuilt from the checked fields, which is later set into the
 * record for the page. The small parsers at the top report bad input through their return values.
 */
#include "update_check.h"

#include <nlohmann/json.hpp>

#include "version_order.h"

namespace tonvela {
using nlohmann::json;

namespace {

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty, since an empty text is found at every position and the
// loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

// Reads exactly `count` digits and checks the bounds itself, so a caller may ask beyond the end of
// the text. `value` is meaningful only when the result is true.
bool digits(std::string_view s, std::size_t at, std::size_t count, int& value) {
  if (at + count > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// `month` must already be within 1 to 12, as it indexes the table. 2000 and 2024 are leap years,
// 1900 is not.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The reasons passed in start with a verb, to read on from this opening: "the update answer is not
// JSON".
Error failed(std::string_view why) { return Error{"the update answer " + std::string(why)}; }

// Whether arrays and objects in the JSON text nest deeper than `limit`, counted without
// parsing: anything that walks the parsed value recurses once per level.
bool nested_deeper_than(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // The character after a backslash is skipped, so an escaped quote does not end the string
        // and brackets behind it stay uncounted.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// A text field that may be absent or null; nullopt when it is there but not text.
std::optional<std::string> optional_text(const json& object, const char* key) {
  const auto it = object.find(key);
  // Absent and null both become empty text, which callers must keep apart from nullopt, the sign
  // of a wrong type.
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string_view build_architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  // __riscv is defined for 32-bit builds too, hence the check of the register width.
  return "riscv64";
#else
#error "the update server has no name for this architecture"
#endif
}

std::chrono::milliseconds package_deadline(const char* override_ms) {
  if (!override_ms || !*override_ms) return kPackageDeadline;
  long long ms = 0;
  for (const char* c = override_ms; *c; ++c) {
    if (*c < '0' || *c > '9') return kPackageDeadline;
    ms = ms * 10 + (*c - '0');
    // Testing the cap after each digit keeps ms small however long the text is, so it cannot
    // overflow. "600000" is accepted, "600001" falls back.
    if (ms > kPackageDeadline.count()) return kPackageDeadline;
  }
  return ms > 0 ? std::chrono::milliseconds(ms) : kPackageDeadline;
}

bool is_https_address(std::string_view url) {
  constexpr std::string_view kHttps = "https://";
  if (!url.starts_with(kHttps)) return false;
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses control characters, space, DEL, everything outside ASCII, and the backslash, which
    // some URL parsers read as a slash.
    if (u <= 0x20 || u >= 0x7f || c == '\\') return false;
  }
  const std::string_view rest = url.substr(kHttps.size());
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A host is needed, and no user part that could dress up another host.
  return !authority.empty() && authority.front() != ':' &&
         authority.find('@') == std::string_view::npos;
}

bool updates_configured(std::string_view endpoint_template, std::string_view public_key) {
  if (public_key.empty() || !endpoint_template.starts_with("https://")) return false;
  std::string_view host = endpoint_template.substr(8);
  // The port is cut off as well, and the loop below drops the dots of a fully qualified name:
  // "updates.invalid.:8443" becomes "updates.invalid".
  host = host.substr(0, host.find_first_of(":/?#"));
  while (host.ends_with('.')) host.remove_suffix(1);
  constexpr std::string_view kReserved = ".invalid";
  // Matches the bare name "invalid" and names below it; "notinvalid" lacks the dot and is not
  // reserved.
  return !(host == kReserved.substr(1) || host.ends_with(kReserved));
}

Result<std::string> update_check_url(std::string_view endpoint_template, std::string_view target,
                                     std::string_view arch, std::string_view current_version) {
  std::string url(endpoint_template);
  replace_all(url, "{{target}}", target);
  replace_all(url, "{{arch}}", arch);
  replace_all(url, "{{current_version}}", current_version);
  // Checked after the filling, so a space or another refused character brought in by a value fails
  // here too.
  if (!is_https_address(url)) return Error{"the update endpoint is not an https address"};
  return url;
}

bool is_rfc3339_date_time(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The length test comes before the first direct index and relies on short-circuiting. 20 is the
  // shortest form: 19 characters up to the seconds, then "Z".
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) ||
      s[7] != '-' || !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') ||
      !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second)) {
    return false;
  }
  // The month is tested before days_in_month uses it. Second 60 is let through for leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60) {
    return false;
  }
  // Index 19 exists because the text has at least 20 characters.
  std::size_t at = 19;
  if (s[at] == '.') {
    const std::size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return false;
  }
  if (at == s.size()) return false;
  if (s[at] == 'Z' || s[at] == 'z') return at + 1 == s.size();
  int offset_hours, offset_minutes;
  // The offset must be the last six characters, as in "+02:00".
  return (s[at] == '+' || s[at] == '-') && at + 6 == s.size() &&
         digits(s, at + 1, 2, offset_hours) && s[at + 3] == ':' &&
         digits(s, at + 4, 2, offset_minutes) && offset_hours <= 23 && offset_minutes <= 59;
}

UpdateAnswer read_update_answer(std::string_view body, std::string_view platform,
                                std::string_view running_version) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return UpdateAnswer(std::nullopt);
  if (nested_deeper_than(body, kMaxUpdateAnswerDepth)) {
    return failed("nests deeper than " + std::to_string(kMaxUpdateAnswerDepth) + " levels");
  }
  // With exceptions off, a syntax error yields a discarded value, tested next.
  const json answer = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded()) return failed("is not JSON");
  if (!answer.is_object()) return failed("is not a JSON object");

  const auto version_field = answer.find("version");
  if (version_field == answer.end() || !version_field->is_string()) {
    return failed("has no version text");
  }
  const std::string version = version_field->get<std::string>();
  const auto published = parse_version(version);
  // At most 64 bytes of the version are quoted, which keeps the message short.
  if (!published) return failed("has the unreadable version \"" + version.substr(0, 64) + "\"");

  const auto notes = optional_text(answer, "notes");
  if (!notes) return failed("has notes that are not text");
  const auto date = optional_text(answer, "pub_date");
  if (!date || (!date->empty() && !is_rfc3339_date_time(*date))) {
    return failed("has an unreadable pub_date");
  }

  // Points into `answer`, which must stay alive and unchanged while `entry` is used.
  const json* entry = &answer;
  const auto platforms = answer.find("platforms");
  // Once `platforms` is present, the top-level url and signature are ignored, even if the platform
  // has no entry.
  if (platforms != answer.end()) {
    if (!platforms->is_object()) return failed("has platforms that are not an object");
    const auto it = platforms->find(std::string(platform));
    if (it == platforms->end()) return failed("has no entry for " + std::string(platform));
    if (!it->is_object())
      return failed("has an entry for " + std::string(platform) + " that is not an object");
    entry = &*it;
  }
  const auto url = entry->find("url");
  if (url == entry->end() || !url->is_string() || url->get<std::string>().empty()) {
    return failed("has no package url");
  }
  if (!is_https_address(url->get<std::string>()))
    return failed("names a package that is not on https");
  const auto signature = entry->find("signature");
  if (signature == entry->end() || !signature->is_string() ||
      signature->get<std::string>().empty()) {
    return failed("has no package signature");
  }

  const auto running = parse_version(running_version);
  if (!running) return failed("cannot be compared with the running version");
  // An equal version counts as no update, and so does one that differs in build metadata alone.
  if (compare_versions(*published, *running) <= 0) return UpdateAnswer(std::nullopt);

  // The page sees only what was checked above, never fields nobody read.
  json raw = {{"version", version}};
  for (const char* key : {"notes", "pub_date"}) {
    // A null field passed the checks above but is left out here.
    if (const auto it = answer.find(key); it != answer.end() && it->is_string()) raw[key] = *it;
  }
  const json package = {{"url", *url}, {"signature", *signature}};
  if (platforms != answer.end()) {
    raw["platforms"] = {{std::string(platform), package}};
  } else {
    raw.update(package);
  }
  return std::optional(UpdateFound{
      .version = version,
      .date = *date,
      .notes = *notes,
      .url = url->get<std::string>(),
      .signature = signature->get<std::string>(),
      .raw_json = raw.dump(-1, ' ', false, json::error_handler_t::replace),
  });
}

// The stored raw_json is parsed again so that it nests as an object instead of appearing as a
// quoted string. An empty date becomes null.
std::string update_record_json(const UpdateFound& update, std::string_view running_version) {
  const json record = {
      {"available", true},
      {"currentVersion", running_version},
      {"version", update.version},
      {"date", update.date.empty() ? json(nullptr) : json(update.date)},
      {"body", update.notes},
      {"rawJson", json::parse(update.raw_json, nullptr, false)},
  };
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
  // throw.
  return record.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tonvela
