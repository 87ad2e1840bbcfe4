// The fixed description of the application: identity, main window defaults and the updater
// settings. Everything here is compiled in; nothing is read at run time. Version and updater
// values come from the build (see CMakeLists.txt).
#pragma once

#include <string_view>

#include "tonvela_build_config.h"

namespace tonvela {

inline constexpr std::string_view kProductName = "Tonvela";
inline constexpr std::string_view kVersion = TONVELA_VERSION_STRING;
inline constexpr std::string_view kIdentifier = "com.merobin.tonvela";
inline constexpr std::string_view kDescription = "Real-time microphone loudness monitor for gamers";
// The name of the Debian package that installs the program (scripts/package.sh makes it).
inline constexpr std::string_view kPackageName = TONVELA_PACKAGE_NAME_STRING;
// The page's entry file inside the compiled-in resources.
inline constexpr std::string_view kEntryFile = "index.html";

struct WindowDefaults {
  std::string_view label;
  std::string_view title;
  int width, height;  // logical pixels
  int x, y;           // outer corner, logical pixels
  int min_width, min_height;
  bool decorated;
  bool resizable;
  bool keep_above;
};

inline constexpr WindowDefaults kMainWindow{
    .label = "main",
    .title = "Tonvela",
    .width = 420,
    .height = 620,
    .x = 20,
    .y = 20,
    .min_width = 200,
    .min_height = 36,
    .decorated = true,
    .resizable = true,
    .keep_above = true,
};

// Updater settings. The endpoint is a template: {{target}}, {{arch}} and {{current_version}} are
// filled in by the updater. Both values are CMake cache settings (TONVELA_UPDATE_ENDPOINT,
// TONVELA_UPDATE_PUBKEY); an empty key means no update can be verified, so none is installed.
inline constexpr std::string_view kUpdateEndpoint = TONVELA_UPDATE_ENDPOINT_STRING;
inline constexpr std::string_view kUpdatePublicKey = TONVELA_UPDATE_PUBKEY_STRING;

// The recommendation feed's base address (CMake cache setting TONVELA_SPONSOR_FEED_BASE); empty
// means none.
inline constexpr std::string_view kSponsorFeedBase = TONVELA_SPONSOR_FEED_BASE_STRING;

}  // namespace tonvela
