#pragma once
// The order the photos of a command are used in (--order).
#include <string>
#include <vector>

namespace fyrnel::cli {

// Puts the photos in the order the word names: "given" (as they are),
// "name" (by file name, then by the whole path), "date" (when each was
// taken: EXIF DateTimeOriginal, else the file's modification time; photos
// without a date keep their order at the end). False after a message for any
// other word.
bool orderPhotos(const std::string& order, std::vector<std::string>& photos);

}  // namespace fyrnel::cli
