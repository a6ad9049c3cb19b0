#pragma once
// Still pictures from a video stream (previews of the trim screen, thumbnails
// of the music list's videos).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace fyrnel::media {

// Tightly packed RGBA, 8 bits per channel, rows top to bottom.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// The picture shown at each time (seconds) of video stream `stream` of the
// file (-1: the first video stream), turned upright by the stream's display
// rotation and scaled down to fit into maxWidth x maxHeight keeping its
// shape (never enlarged). An entry is none where nothing could be decoded;
// the whole list is empty when the file has no readable video stream or
// `cancel` was set.
std::vector<std::optional<RgbaPicture>> grabVideoFrames(const std::filesystem::path& file, int stream,
                                                        const std::vector<double>& times, int maxWidth,
                                                        int maxHeight, const std::atomic<bool>* cancel = nullptr);

// The display rotation of a video stream in degrees (0, 90, 180 or 270,
// clockwise), 0 when none is recorded or the stream cannot be read.
int videoRotation(const std::filesystem::path& file, int stream = -1);

}  // namespace fyrnel::media
