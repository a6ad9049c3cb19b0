#pragma once
// The photo album pictures are saved into: the folder named after the album
// in the user's pictures folder ($XDG_PICTURES_DIR/<album>).
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Image.h"

namespace editor {

std::filesystem::path albumDir(const std::string& album);

// Saves the picture as a JPEG under a name no other file of the album has
// (made from the local time), creating the album folder when it is missing.
// The file appears whole or not at all. Returns its path, or none when the
// picture is none or the folder cannot be written.
std::optional<std::filesystem::path> savePictureToAlbum(const fyrnel::Image& picture, const std::string& album);

}  // namespace editor
