#include <gtest/gtest.h>

#include "export/DiskSpace.h"

namespace fyrnel {
namespace {

TEST(DiskSpaceTest, FreeSpaceLessTheReserveInBinaryUnits) {
  constexpr std::uint64_t MiB = 1048576, GiB = 1073741824;
  struct Case {
    std::uint64_t freeBytes;
    const char* text;
  } cases[] = {
      {0, "0.00 MB"},
      {150 * MiB, "0.00 MB"},                // below the reserve
      {200 * MiB, "0.00 MB"},                // exactly the reserve
      {201 * MiB, "1.00 MB"},
      {GiB + 200 * MiB - 1, "1024.00 MB"},   // one byte short of a GiB offered
      {GiB + 200 * MiB, "1.00 GB"},
      {GiB + GiB / 2, "1.30 GB"},            // 1.5 GiB - 200 MiB = 1.3046875 GiB
      {100 * GiB, "99.80 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(freeDiskSpace(c.freeBytes), c.text) << c.freeBytes;
  EXPECT_EQ(memoryFormatter(512 * 1024), "0.50 MB");
}

}  // namespace
}  // namespace fyrnel
