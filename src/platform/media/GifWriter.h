#pragma once
// An animated GIF made in-process from a sequence of video frames: one
// filter graph takes the frames at their own rate and size, keeps 10 frames
// a second ("fps=10"), scales them to the GIF's width with Lanczos (the
// height keeps the shape), and makes the palette from the differences
// between frames (palettegen, stats_mode=diff) before it maps every frame
// onto it with Sierra-2-4A dithering (paletteuse). The palette needs every
// frame first, so the graph keeps the small scaled frames until finish().
//
// One thread at a time.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace fyrnel::media {

// The GIF's frame rate and how its palette is made.
inline constexpr int kGifRate = 10;

enum class GifInput {
  Yuv420,  // planar 8-bit YUV 4:2:0, BT.709 limited range (the movie encoder's layout)
  Rgba,    // packed RGBA, rows top to bottom
};

class GifWriter {
 public:
  // Input frames `width` x `height` at `fps` frames a second; the GIF
  // `gifWidth` pixels wide, written to `path` by finish(). None with `error`.
  static std::unique_ptr<GifWriter> open(const std::filesystem::path& path, int width, int height, GifInput input,
                                         int fps, int gifWidth, std::string* error);
  ~GifWriter();  // without a finish() that succeeded, no file is left at the path
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The next input frame: three planes (Yuv420) or one (Rgba), each packed.
  bool addFrame(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::string* error);
  bool addFrame(const std::uint8_t* rgba, std::string* error);
  // The next input frame shows the same picture as the one before.
  bool repeatFrame(std::string* error);
  // Ends the input, maps every frame onto the palette and writes the file.
  bool finish(std::string* error);

  int framesWritten() const;  // frames in the GIF so far
  int gifWidth() const;
  int gifHeight() const;  // known once the first frame went through the graph

 private:
  struct State;
  explicit GifWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace fyrnel::media
