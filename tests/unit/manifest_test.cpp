/*
 * Checks the built-in version and update address against the source tree's VERSION file and the
 * expected address form.
 */
#include "core/manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tonvela {
namespace {

TEST(Manifest, VersionComesFromTheVersionFile) {
  std::ifstream in(std::string(TONVELA_SOURCE_DIR) + "/VERSION");
  std::string line;
  // getline drops the newline, so kVersion must match the bare first line.
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(kVersion, line);
}

TEST(Manifest, UpdateEndpointIsAnHttpsTemplate) {
  EXPECT_TRUE(kUpdateEndpoint.starts_with("https://"));
  EXPECT_NE(kUpdateEndpoint.find("/{{target}}/{{arch}}/{{current_version}}"),
            std::string_view::npos);
}

}  // namespace
}  // namespace tonvela
