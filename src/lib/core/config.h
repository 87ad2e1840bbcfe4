// The settings file: one small JSON record, read whole and replaced whole at every use.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tonvela {

struct UserConfig {
  float threshold = 70.0f;
  std::string selected_mic = "default";
  bool mini_mode_default = false;
  bool sound_alerts = false;
  std::string mini_position = "top-right";
  std::optional<double> window_x;  // physical pixels of the desktop
  std::optional<double> window_y;

  friend bool operator==(const UserConfig&, const UserConfig&) = default;
};

// Texts longer than this are refused: a device identifier or corner name is short, and the
// limit keeps every record that can be written readable again (see kMaxConfigText).
inline constexpr std::size_t kMaxConfigString = 4096;
// A settings text longer than this is invalid; the real file is a few hundred bytes.
inline constexpr std::size_t kMaxConfigText = 64 * 1024;

// Reads a settings text: one JSON object, white space around it, no byte-order mark, valid
// UTF-8, no duplicate keys at any depth, required threshold/selected_mic/mini_mode_default,
// exact types, unknown keys dropped. nullopt when the text breaks any rule.
std::optional<UserConfig> parse_config(std::string_view text);

// The same rules on an already parsed value (the save_config argument). On failure the text
// names the offending key, e.g. `missing key "selected_mic"`.
Result<UserConfig> check_config_json(const nlohmann::json& value);
std::optional<UserConfig> config_from_json(const nlohmann::json& value);

// File form: two-space indent, all seven keys in order, no final newline.
std::string format_config(const UserConfig& config);
// Compact form, the get_config answer.
std::string format_config_compact(const UserConfig& config);

// $XDG_CONFIG_HOME/tonvela/config.json (absolute XDG_CONFIG_HOME only), else
// $HOME/.config/tonvela/config.json, else ./tonvela/config.json. Creates the folder on every
// call; a failure there is ignored (the read or write that follows fails by itself).
std::filesystem::path config_path();

// Never fails: a missing, unreadable or invalid file gives the default record.
UserConfig load_config();

// How hard a write waits for the disk. Settings the user chose are synced before the rename;
// the window position, rewritten on every move event of a drag, is not: waiting for the disk
// there would make dragging stutter, and the rename alone still never leaves a torn file.
enum class SyncMode { kSync, kNoSync };

// Replaces the file with the record: temp file in the same folder, fsync, rename. Fails with the
// operating system's error text; the old file is then untouched. A read-only existing file
// fails with the system's text even though a rename could replace it.
Status save_config(const UserConfig& config, SyncMode sync = SyncMode::kSync);

}  // namespace tonvela
