#include <gtest/gtest.h>

#include "station/core/day_files.h"

namespace kestrova::station {
namespace {

TEST(LocalUploadPath, StaysInTheTemporaryFolder) {
  const struct {
    const char* remote;
    const char* local;
  } cases[] = {
      {"Pressure.png", "/run/k/Pressure.png"},
      {"../../home/user/.bashrc", "/run/k/.bashrc"},
      {"www/graphs/Druk.png", "/run/k/Druk.png"},
      {"..", ""},
      {"", ""},
      {"dir/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remote);
    EXPECT_EQ(LocalUploadPath("/run/k/", c.remote), c.local);
  }
}

}  // namespace
}  // namespace kestrova::station
