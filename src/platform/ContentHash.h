#pragma once
// SHA-256 of bytes or of a file's content, as 64 lowercase hex digits: the
// name under which work done on a file's content (a detection) is kept, so
// a renamed or copied photo is recognised and a changed one is not.
//
// Pure functions and file reads on the caller's thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace fyrnel {

std::string sha256Hex(std::span<const std::uint8_t> data);

// The file read in pieces (never whole in memory); none when it cannot be
// read as a regular file.
std::optional<std::string> fileSha256Hex(const std::filesystem::path& file);

}  // namespace fyrnel
