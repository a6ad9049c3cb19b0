#pragma once
// One H.264 video track in an MPEG-4 file, fed with RGBA frames (top row
// first) or frames already in the encoder's YUV 4:2:0 layout, and written
// through libavcodec (libx264) and libavformat.
//
// The file is written under a temporary name in the target folder and renamed
// into place by finish(), so a failed or abandoned movie leaves no partial
// file behind.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace fyrnel {

// Encoder settings, shared with the benchmark's command-line reference.
struct H264Settings {
  // x264 "veryfast" keeps a 1280 x 1280 morph well above real time on two
  // cores; at constant quality 18 smooth gradients and cross-fades show no
  // blocking (a morph has no fine motion that would need a slower preset).
  const char* preset = "veryfast";
  int crf = 18;
  const char* profile = "high";
  int keyframeInterval = 60;  // 2 s at 30 frames per second: quick seeking in editors and players
  // Output pictures are 8-bit 4:2:0 with BT.709 limited-range colour, tagged
  // as such, which every player understands.
};

class H264Mp4Writer {
 public:
  H264Mp4Writer();
  ~H264Mp4Writer();  // abandons an unfinished movie
  H264Mp4Writer(const H264Mp4Writer&) = delete;
  H264Mp4Writer& operator=(const H264Mp4Writer&) = delete;

  // Creates the encoder and the (temporary) file. Time base 1/timeScale; each
  // frame lasts frameDuration units. False with *error set on failure.
  bool open(const std::filesystem::path& path, int width, int height, int timeScale, int frameDuration,
            const H264Settings& settings, std::string* error);
  // Encodes one frame: width x height RGBA, width * 4 bytes per row, top row
  // first, presented at pts (units of 1/timeScale).
  bool addFrame(const std::uint8_t* rgba, std::int64_t pts, std::string* error);
  // Encodes one frame given as 8-bit YUV 4:2:0 planes, BT.709 limited range,
  // top row first: y is width x height, u and v are (width / 2) x (height / 2),
  // each plane's rows packed. No colour conversion.
  bool addYuvFrame(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::int64_t pts,
                   std::string* error);
  // Encodes the picture of the last addFrame or addYuvFrame again, presented at pts: a
  // frame identical to the one before needs no colour conversion.
  bool repeatFrame(std::int64_t pts, std::string* error);
  // Drains the encoder, closes the file and renames it into place.
  bool finish(std::string* error);
  // Stops and deletes the temporary file.
  void abandon();

  bool isOpen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace fyrnel
