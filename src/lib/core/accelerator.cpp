/*
 * Turns a shortcut text into the grabber's form, or into an error that quotes the text.
 * translate_accelerator cuts the text at each "+", lower-cases the part and looks it up first as a
 * modifier, then as a key. Modifiers gather as bits and the key as one optional keysym, and the
 * result is written from these only after the whole text has passed. Nothing is kept between
 * calls, so check_grab_limit relies on the count its caller passes.
 */
#include "accelerator.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

namespace tonvela {
namespace {

// One bit each, so a set of modifiers fits in one unsigned and naming one twice changes nothing.
enum Modifier : unsigned { kCtrl = 1, kShift = 2, kAlt = 4, kSuper = 8 };

// The lookup compares exactly with lower-cased input, so a name added here with a capital would
// never match.
constexpr std::pair<std::string_view, Modifier> kModifiers[] = {
    {"commandorcontrol", kCtrl},
    {"cmdorctrl", kCtrl},
    {"commandorctrl", kCtrl},
    {"cmdorcontrol", kCtrl},
    {"ctrl", kCtrl},
    {"control", kCtrl},
    {"shift", kShift},
    {"alt", kAlt},
    {"option", kAlt},
    {"super", kSuper},
    {"meta", kSuper},
    {"command", kSuper},
    {"cmd", kSuper},
};

// Names (lower case) of keys that are neither a letter, a digit nor F1-F24, with their keysym.
constexpr std::pair<std::string_view, std::string_view> kNamedKeys[] = {
    {"space", "space"},
    {"tab", "Tab"},
    {"enter", "Return"},
    {"return", "Return"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
    {"printscreen", "Print"},
    {"pause", "Pause"},
    {"scrolllock", "Scroll_Lock"},
    {"plus", "plus"},
    {"-", "minus"},
    {"minus", "minus"},
    {"=", "equal"},
    {"equal", "equal"},
    {",", "comma"},
    {"comma", "comma"},
    {".", "period"},
    {"period", "period"},
    {"/", "slash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"\\", "backslash"},
    {"`", "grave"},
    {"numadd", "KP_Add"},
    {"numsub", "KP_Subtract"},
    {"numsubtract", "KP_Subtract"},
    {"nummult", "KP_Multiply"},
    {"nummultiply", "KP_Multiply"},
    {"numdiv", "KP_Divide"},
    {"numdivide", "KP_Divide"},
    {"numdec", "KP_Decimal"},
    {"numdecimal", "KP_Decimal"},
    {"numenter", "KP_Enter"},
    {"volumeup", "XF86AudioRaiseVolume"},
    {"volumedown", "XF86AudioLowerVolume"},
    {"volumemute", "XF86AudioMute"},
    {"mediaplaypause", "XF86AudioPlay"},
    {"medianexttrack", "XF86AudioNext"},
    {"mediaprevioustrack", "XF86AudioPrev"},
};

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, which a signed char holds for
  // bytes above 127, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Appending rather than "\"" + text: GCC 12 warns wrongly (-Wrestrict) about the latter.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  out.append(s);
  out += '"';
  return out;
}

std::optional<Modifier> modifier_named(const std::string& name) {
  for (const auto& [n, m] : kModifiers) {
    if (n == name) return m;
  }
  return std::nullopt;
}

bool is_digits(std::string_view s) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects a lower-cased name. A lone letter or digit is its own keysym, so "f" is the letter while
// "f5" goes on to the function keys.
std::optional<std::string> key_named(const std::string& name) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return name;
  // F1-F24, written without leading zeros.
  if (name.size() >= 2 && name[0] == 'f' && is_digits(name.substr(1)) && name[1] != '0') {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 24) return std::string("F").append(std::to_string(n));
    return std::nullopt;
  }
  // Num0-Num9 on the number pad.
  if (name.size() == 4 && name.starts_with("num") && is_digits(name.substr(3))) {
    // With a std::string argument the 3 is a start position, so "num7" gives "KP_7".
    return std::string("KP_").append(name, 3);
  }
  for (const auto& [n, keysym] : kNamedKeys) {
    if (n == name) return std::string(keysym);
  }
  return std::nullopt;
}

}  // namespace

// `held` excludes the new combination: 7 passes, 8 is refused.
Status check_grab_limit(std::size_t held) {
  if (held < kMaxGlobalShortcuts) return {};
  return Error{"the program holds " + std::to_string(kMaxGlobalShortcuts) +
               " shortcuts already, the most it takes"};
}

Result<KeyGrab> translate_accelerator(std::string_view text) {
  if (text.empty()) return Error{"the shortcut is empty"};
  // Only this quoted copy is cut; the loop reads the whole text.
  const std::string shown = quoted(text.substr(0, 100));
  unsigned modifiers = 0;
  std::optional<std::string> key;
  std::string_view rest = text;
  for (;;) {
    const std::size_t plus = rest.find('+');
    const std::string_view part = rest.substr(0, plus);
    // A leading, trailing or doubled "+" ends up here, so "Ctrl++" is refused and the plus key has
    // to be written "Ctrl+Plus".
    if (part.empty()) return Error{"the shortcut " + shown + " has an empty part"};
    const std::string name = lower(part);
    if (const auto m = modifier_named(name)) {
      modifiers |= *m;
    } else if (auto k = key_named(name)) {
      // Even the same key twice, as in "M+M", is refused.
      if (key) return Error{"the shortcut " + shown + " names two keys"};
      key = std::move(k);
    } else {
      return Error{"the shortcut " + shown + " has the unknown key name " + quoted(part)};
    }
    if (plus == std::string_view::npos) break;
    rest = rest.substr(plus + 1);
  }
  if (!key) return Error{"the shortcut " + shown + " has no key, only modifiers"};
  // Letters stay lower case, so a capital F followed by digits can only be a function key.
  const bool types_nothing = key->starts_with("XF86") ||
                             (key->size() > 1 && key->front() == 'F' && is_digits(key->substr(1)));
  // Shift is left out of the mask: "Shift+A" is refused, while "Shift+F5" passes.
  if (!(modifiers & (kCtrl | kAlt | kSuper)) && !types_nothing) {
    return Error{"the shortcut " + shown +
                 " needs Ctrl, Alt or Super: without one it would take the key from every program"};
  }
  // The order comes from these tests, not from the text: "shift+ctrl+m" sets bits 2 and 1 and
  // gives "<Ctrl><Shift>m".
  std::string out;
  if (modifiers & kCtrl) out += "<Ctrl>";
  if (modifiers & kShift) out += "<Shift>";
  if (modifiers & kAlt) out += "<Alt>";
  if (modifiers & kSuper) out += "<Super>";
  return KeyGrab{out + *key};
}

}  // namespace tonvela
