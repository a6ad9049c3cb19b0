#pragma once
// The point file: exactly 2048 bytes, the mm record as 256 little-endian
// floats x[0..255] followed by 256 floats y[0..255]. x[250] carries the
// face's crop ratio relative to its face mode's default.
#include <filesystem>
#include <optional>

#include "face/FaceTypes.h"
#include "platform/AtomicFile.h"
#include "platform/StoredNames.h"

namespace fyrnel {

inline constexpr std::size_t kPointFileSize = stored::kPointFileBytes;
static_assert(sizeof(mm) == kPointFileSize);

// The file's bytes for the points, with x[250] set to relativeCropRatio.
Bytes encodePointFile(const mm& points, float relativeCropRatio);

// The points of a whole 2048-byte block; none if the data is shorter.
std::optional<mm> decodePointFile(std::span<const std::uint8_t> data);
std::optional<mm> readPointFile(const std::filesystem::path& file);

// x[250] of a point record as a relative crop ratio (NaN reads as 1.0).
float relativeCropRatio(const mm& points);

bool writePointFile(const std::filesystem::path& file, const mm& points, float relativeCropRatio);

}  // namespace fyrnel
