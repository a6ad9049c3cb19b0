#pragma once
// Reading the user's photos, with a reason when one cannot be used.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace fyrnel::cli {

// Natural order of names: runs of digits compare as numbers, so "photo (2)"
// comes before "photo (10)" and "img9" before "img10"; other bytes as they are.
bool naturalLess(const std::string& a, const std::string& b);

// The photos the arguments name, in order: a file is itself; a folder means
// its photos (files with a picture's extension, not in subfolders), in
// natural name order; "@LIST" means the photos listed in the file LIST, one
// path per line (empty lines and lines starting with '#' are skipped;
// relative paths are taken from the list's folder), "@-" the same list read
// from standard input (relative paths from the current folder). None, after a message naming the folder or
// list, when a folder has no photos or a list cannot be read.
std::optional<std::vector<std::string>> expandPhotoArguments(const std::vector<std::string>& args);

// The upright picture, or none with `reason` set ("no such file", "not a
// picture Fyrnel reads", ...). With a cache, it and the pictures made from it
// decode through that cache.
Image readPhoto(const std::string& path, std::string& reason, const std::shared_ptr<ImageCache>& cache = nullptr);

// As a photo added in the editor: at most 2048 pixels on the longer side,
// re-encoded as JPEG of quality 0.8.
Image pickedPhoto(const Image& photo);

}  // namespace fyrnel::cli
