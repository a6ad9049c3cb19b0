#pragma once
// The free-space text of the share menu's title.
#include <cstdint>
#include <string>

namespace fyrnel {

// Bytes kept in reserve: never offered as free.
inline constexpr std::uint64_t kDiskReserveBytes = 209715200;  // 200 MiB

// The free space of the file system holding the home folder, less the
// reserve (0 when no more is free), as memoryFormatter gives it.
std::string freeDiskSpace();
// The same for a given free byte count.
std::string freeDiskSpace(std::uint64_t freeBytes);

// "%.2f GB" when the count is at least 1 GiB, else "%.2f MB" (binary units).
std::string memoryFormatter(std::int64_t bytes);

}  // namespace fyrnel
