#include "config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <utility>
#include <vector>

#include "file_write.h"
#include "small_file.h"

namespace tonvela {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---------------------------------------------------------------------------------------------
// UTF-8

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
// Returns the length of the sequence at s[i], or 0 when it is not valid.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return len;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

enum class Field {
  kThreshold,
  kSelectedMic,
  kMiniModeDefault,
  kSoundAlerts,
  kMiniPosition,
  kWindowX,
  kWindowY,
  kUnknown
};

// The keys' names, in the order of Field.
constexpr std::array<std::string_view, 7> kFieldNames = {
    "threshold",     "selected_mic", "mini_mode_default", "sound_alerts",
    "mini_position", "window_x",     "window_y"};

Field field_of(std::string_view key) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (kFieldNames[i] == key) return static_cast<Field>(i);
  }
  return Field::kUnknown;
}

std::string_view field_name(Field f) { return kFieldNames[static_cast<std::size_t>(f)]; }

// Builds the record from one value of a known key, shared by the text reader and the JSON-value
// reader so both apply the same type rules. The value is described by its JSON kind.
struct FieldValue {
  enum class Kind { kNull, kBoolean, kNumber, kString, kContainer } kind;
  bool boolean = false;
  double number = 0;
  const std::string* string = nullptr;
};

// Halfway between the largest float and 2^128: a double below it rounds to a finite float, one
// at or above it (the tie goes to the even mantissa, 2^128) to infinity.
constexpr double kFloatRoundingLimit = 0x1.ffffffp127;

// Fails with the text that names the key when the value is not one the key takes.
Status assign(UserConfig& c, Field f, const FieldValue& v) {
  using K = FieldValue::Kind;
  const auto wrong = [&](std::string_view type) {
    return Error{"key \"" + std::string(field_name(f)) + "\" must be " + std::string(type)};
  };
  switch (f) {
    case Field::kThreshold:
      if (v.kind != K::kNumber) return wrong("a number");
      // Narrowing a value beyond the float range is undefined and would give no usable limit.
      // The bound is where rounding to float stops giving the largest float, not that float
      // itself: the writer gives the largest float as 3.4028235e+38, a little above it, and that
      // text must read back.
      if (!(std::fabs(v.number) < kFloatRoundingLimit)) {
        return wrong("a number within the 32-bit range");
      }
      // Between the largest float and the bound, rounding gives the largest float; say so
      // explicitly rather than lean on how the compiler narrows past the range.
      if (constexpr float kMax = std::numeric_limits<float>::max(); std::fabs(v.number) > kMax) {
        c.threshold = v.number > 0 ? kMax : -kMax;
      } else {
        c.threshold = static_cast<float>(v.number);
      }
      return {};
    case Field::kSelectedMic:
    case Field::kMiniPosition: {
      if (v.kind != K::kString) return wrong("a string");
      if (v.string->size() > kMaxConfigString) return wrong("a string of at most 4096 bytes");
      if (!valid_utf8(*v.string)) return wrong("valid UTF-8");
      (f == Field::kSelectedMic ? c.selected_mic : c.mini_position) = *v.string;
      return {};
    }
    case Field::kMiniModeDefault:
    case Field::kSoundAlerts:
      if (v.kind != K::kBoolean) return wrong("a boolean");
      (f == Field::kMiniModeDefault ? c.mini_mode_default : c.sound_alerts) = v.boolean;
      return {};
    case Field::kWindowX:
    case Field::kWindowY: {
      auto& slot = f == Field::kWindowX ? c.window_x : c.window_y;
      if (v.kind == K::kNull) {
        slot.reset();
      } else if (v.kind == K::kNumber && std::isfinite(v.number)) {
        slot = v.number;
      } else {
        return wrong("a number or null");
      }
      return {};
    }
    case Field::kUnknown:
      break;
  }
  return {};
}

constexpr std::array<Field, 3> kRequired = {Field::kThreshold, Field::kSelectedMic,
                                            Field::kMiniModeDefault};

// SAX reader: builds the record straight from the events, so no document tree is built and
// nesting of any depth costs no recursion. Refuses duplicate keys in every object.
class ConfigReader final : public nlohmann::json_sax<json> {
 public:
  UserConfig config;
  std::array<bool, 7> seen{};
  bool done = false;

  bool null() override { return value({FieldValue::Kind::kNull}); }
  bool boolean(bool b) override { return value({FieldValue::Kind::kBoolean, b}); }
  bool number_integer(number_integer_t n) override {
    return value({FieldValue::Kind::kNumber, false, static_cast<double>(n)});
  }
  bool number_unsigned(number_unsigned_t n) override {
    return value({FieldValue::Kind::kNumber, false, static_cast<double>(n)});
  }
  bool number_float(number_float_t n, const string_t&) override {
    return value({FieldValue::Kind::kNumber, false, n});
  }
  bool string(string_t& s) override { return value({FieldValue::Kind::kString, false, 0, &s}); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (depth_ > 0 && !value({FieldValue::Kind::kContainer})) return false;
    ++depth_;
    objects_.emplace_back();
    return true;
  }
  bool key(string_t& k) override {
    if (!objects_.back().insert(k).second) return false;
    if (depth_ == 1) current_ = field_of(k);
    return true;
  }
  bool end_object() override {
    objects_.pop_back();
    if (--depth_ == 0) done = true;
    return true;
  }
  bool start_array(std::size_t) override {
    // The root must be an object.
    if (depth_ == 0 || !value({FieldValue::Kind::kContainer})) return false;
    ++depth_;
    objects_.emplace_back();  // keeps objects_ aligned with depth; arrays have no keys
    return true;
  }
  bool end_array() override {
    objects_.pop_back();
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A value directly inside the root object belongs to the current key; deeper values belong
  // to an unknown key's content and are skipped.
  bool value(const FieldValue& v) {
    if (depth_ == 0) return false;  // a scalar root is not a record
    if (depth_ != 1 || current_ == Field::kUnknown) return true;
    if (v.kind == FieldValue::Kind::kContainer) return false;
    if (!assign(config, current_, v).ok()) return false;
    seen[static_cast<std::size_t>(current_)] = true;
    return true;
  }

  int depth_ = 0;
  Field current_ = Field::kUnknown;
  std::vector<std::unordered_set<std::string>> objects_;
};

// ---------------------------------------------------------------------------------------------
// Writing

void append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";  // never write a file that cannot be read back
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

// Shortest text that reads back to the same value. Whole numbers below 1e16 are written in
// plain digits with ".0" (70.0, 1000000.0); larger or smaller magnitudes keep the exponent form
// of std::to_chars (1e+21, 1e-07), which is valid JSON and reads back exactly; a ".0" there
// would not be JSON at all.
template <typename T>
void append_number(std::string& out, T v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  std::array<char, 64> buf;
  std::to_chars_result r;
  const bool whole = std::trunc(v) == v && std::fabs(v) < static_cast<T>(1e16);
  if (whole) {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  } else {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  }
  out.append(buf.data(), r.ptr);
  if (whole) out += ".0";
}

void append_optional(std::string& out, const std::optional<double>& v) {
  if (v) {
    append_number(out, *v);
  } else {
    out += "null";
  }
}

std::string format(const UserConfig& c, bool pretty) {
  const std::string_view open = pretty ? "{\n  \"" : "{\"";
  const std::string_view sep = pretty ? ",\n  \"" : ",\"";
  const std::string_view colon = pretty ? "\": " : "\":";
  const std::string_view close = pretty ? "\n}" : "}";
  std::string out;
  out.reserve(256 + c.selected_mic.size() + c.mini_position.size());
  // Each key after the first is preceded by the separator; the order is the file's order.
  auto key = [&](std::string_view name, bool first = false) {
    out += first ? open : sep;
    out += name;
    out += colon;
  };
  key("threshold", true);
  append_number(out, c.threshold);
  key("selected_mic");
  append_string(out, c.selected_mic);
  key("mini_mode_default");
  out += c.mini_mode_default ? "true" : "false";
  key("sound_alerts");
  out += c.sound_alerts ? "true" : "false";
  key("mini_position");
  append_string(out, c.mini_position);
  key("window_x");
  append_optional(out, c.window_x);
  key("window_y");
  append_optional(out, c.window_y);
  out += close;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Files

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the error; a failing close can mean lost data on some filesystems.
  Status close() {
    if (::close(std::exchange(fd_, -1)) != 0) return Error{system_error_text(errno)};
    return {};
  }

 private:
  int fd_;
};

// The plain truncating write, for targets that must not be replaced by a rename (special
// files) or when the folder forbids creating a temp file while the file itself is writable.
Status write_in_place(const fs::path& target, std::string_view text) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
  if (fd.get() < 0) return Error{system_error_text(errno)};
  if (Status written = write_all(fd.get(), text); !written) return written;
  return fd.close();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<UserConfig> parse_config(std::string_view text) {
  if (text.size() > kMaxConfigText) return std::nullopt;
  // The JSON library skips a byte-order mark silently; the file format does not allow one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  if (!valid_utf8(text)) return std::nullopt;
  ConfigReader reader;
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false);
  } catch (...) {
    ok = false;
  }
  if (!ok || !reader.done) return std::nullopt;
  for (Field f : kRequired) {
    if (!reader.seen[static_cast<std::size_t>(f)]) return std::nullopt;
  }
  return reader.config;
}

Result<UserConfig> check_config_json(const json& value) {
  if (!value.is_object()) return Error{"the record must be an object"};
  UserConfig c;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const Field f = field_of(it.key());
    if (f == Field::kUnknown) continue;
    const json& v = it.value();
    FieldValue fv{FieldValue::Kind::kContainer};
    if (v.is_null()) {
      fv = {FieldValue::Kind::kNull};
    } else if (v.is_boolean()) {
      fv = {FieldValue::Kind::kBoolean, v.get<bool>()};
    } else if (v.is_number()) {
      fv = {FieldValue::Kind::kNumber, false, v.get<double>()};
    } else if (v.is_string()) {
      fv = {FieldValue::Kind::kString, false, 0, v.get_ptr<const std::string*>()};
    }
    if (Status taken = assign(c, f, fv); !taken) return Error{taken.error()};
  }
  for (Field f : kRequired) {
    if (!value.contains(field_name(f))) {
      return Error{"missing key \"" + std::string(field_name(f)) + "\""};
    }
  }
  return c;
}

std::optional<UserConfig> config_from_json(const json& value) {
  auto checked = check_config_json(value);
  if (!checked) return std::nullopt;
  return std::move(checked).value();
}

std::string format_config(const UserConfig& config) { return format(config, true); }
std::string format_config_compact(const UserConfig& config) { return format(config, false); }

fs::path config_path() {
  fs::path base;
  // XDG asks to ignore a relative XDG_CONFIG_HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
      xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".config";
  } else {
    base = ".";
  }
  fs::path dir = base / "tonvela";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir / "config.json";
}

UserConfig load_config() {
  // A linked settings file stays linked (it is written through the link), so it is read
  // through it too.
  const auto text = read_small_file(config_path(), kMaxConfigText, /*follow_link=*/true);
  if (!text) return {};
  return parse_config(*text).value_or(UserConfig{});
}

Status save_config(const UserConfig& config, SyncMode sync) {
  const fs::path path = config_path();
  const std::string text = format_config(config);

  // Write through a symlink to its target, even one that does not exist yet, so a linked
  // settings file stays linked.
  fs::path target = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    const fs::path link = fs::read_symlink(target, ec);
    if (ec) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }

  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Error{system_error_text(errno)};
  if (exists) {
    // A rename would replace even a read-only file; honour the file's own mode instead, and
    // report a directory (or anything else unwritable) in the file's place.
    Fd probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (probe.get() < 0) return Error{system_error_text(errno)};
    (void)probe.close();
    if (!S_ISREG(st.st_mode)) return write_in_place(target, text);
  }

  auto temp = ReplacementFile::create(target.parent_path(), ".config.json.", 0666);
  if (!temp) {
    // A folder that forbids new files while the file itself is writable: write in place.
    if (exists && (errno == EACCES || errno == EPERM)) return write_in_place(target, text);
    return Error{temp.error()};
  }
  if (exists) ::fchmod(temp->fd(), st.st_mode & 07777);  // keep the file's own permissions
  if (Status written = write_all(temp->fd(), text); !written) return written;
  if (sync == SyncMode::kSync) {
    if (Status synced = temp->sync(); !synced) return synced;
  }
  // The folder is not synced: after a power loss the rename may be lost, which leaves the
  // previous complete file. Syncing it would double the disk wait of every window move.
  return temp->rename_over(target);
}

}  // namespace tonvela
