#pragma once
// Whole-file reads and crash-safe writes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fyrnel {

using Bytes = std::vector<std::uint8_t>;

// Writes the bytes to a temporary name in the same folder, flushes them to
// disk and renames the file into place. Either the old or the new content is
// there afterwards, never a mix. Returns false (and leaves the old file) on failure.
bool writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> data);
bool writeFileAtomic(const std::filesystem::path& path, std::string_view text);
// The same without waiting for the disk, for caches: a reader never sees a
// half-written file, but after a power cut the new file may be empty or
// missing, which a cache must take as "not cached".
bool writeCacheFileAtomic(const std::filesystem::path& path, std::string_view text);
// The same for a copy of a file, read and written in pieces (never whole in
// memory). Returns false (and leaves the old file) on failure.
bool copyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to);

// Reads a whole regular file without ever blocking on a FIFO or device;
// none if it cannot be read or is larger than maxBytes (RegularFile.h says why).
std::optional<Bytes> readWholeFile(const std::filesystem::path& path,
                                   std::size_t maxBytes = std::size_t{1} << 30);

}  // namespace fyrnel
