/*
 * Checks that a tray folder's name gives back the process id it was made with, and that a name off
 * the pattern has no owner. The id must be a positive number that fits a long.
 */
#include "core/tray_folder.h"

#include <gtest/gtest.h>

namespace tonvela {
namespace {

TEST(TrayFolder, NamesTellTheirProcess) {
  EXPECT_EQ(tray_folder_template(4242), "tonvela-tray-4242-XXXXXX");
  const struct {
    const char* name;
    std::optional<long> owner;
  } cases[] = {
      {"tonvela-tray-4242-a1B2c3", 4242},
      {"tonvela-tray-1-XXXXXX", 1},
      {"tonvela-tray-4242-a1B2c", std::nullopt},    // mkdtemp always fills six
      {"tonvela-tray-4242-a1B2c3d", std::nullopt},  // nor more
      {"tonvela-tray--a1B2c3", std::nullopt},
      {"tonvela-tray-0-a1B2c3", std::nullopt},
      {"tonvela-tray--5-a1B2c3", std::nullopt},
      {"tonvela-tray-12x-a1B2c3", std::nullopt},
      {"tonvela-tray-99999999999999999999-a1B2c3", std::nullopt},
      {"tonvela-a1B2c3", std::nullopt},  // an older build's folder: whose it is cannot be told
      {"other-tray-4242-a1B2c3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(tray_folder_owner(tc.name), tc.owner);
  }
  // In "tonvela-tray-77-XXXXXX" the six X start at index 16, after 13 characters of prefix, two
  // digits and a dash.
  EXPECT_EQ(tray_folder_owner(tray_folder_template(77).replace(16, 6, "q9Q9q9")), 77);
}

}  // namespace
}  // namespace tonvela
