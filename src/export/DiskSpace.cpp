/*
 * Reads the blocks available on the home folder's file system, takes the reserve off their byte
 * count and prints the rest in binary units.
 */
#include "export/DiskSpace.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>

namespace fyrnel {

std::string freeDiskSpace(std::uint64_t freeBytes) {
  // Compared first because the subtraction is unsigned: with 100 MiB free it would wrap round to a
  // huge count instead of giving "0.00 MB".
  std::uint64_t offered = freeBytes > kDiskReserveBytes ? freeBytes - kDiskReserveBytes : 0;
  return memoryFormatter(static_cast<std::int64_t>(offered));
}

std::string freeDiskSpace() {
  const char* home = std::getenv("HOME");
  struct statvfs st {};
  std::uint64_t freeBytes = 0;
  // An unset or empty HOME falls back to the root; a failed call leaves freeBytes at 0.
  if (::statvfs(home && *home ? home : "/", &st) == 0) {
    freeBytes = static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
  }
  return freeDiskSpace(freeBytes);
}

std::string memoryFormatter(std::int64_t bytes) {
  char buf[64];
  const double g = static_cast<double>(bytes) / 1073741824.0;
  if (g >= 1.0) {
    std::snprintf(buf, sizeof buf, "%.2f GB", g);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
  }
  return buf;
}

}  // namespace fyrnel
