#pragma once
// One video track in a movie file, fed with RGBA frames (top row first) or
// frames already in the encoder's YUV 4:2:0 layout, and written through
// libavcodec and libavformat. By default H.264 (libx264) in MPEG-4; the
// settings choose another encoder (libx265, libvpx-vp9, png) and container
// (mov, matroska, webm, or image2 for one picture file per frame).
//
// The file is written under a temporary name in the target folder and renamed
// into place by finish(), so a failed or abandoned movie leaves no partial
// file behind. An image sequence (image2, a name with a frame number pattern
// such as "%05d") is written straight under its own names.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace fyrnel {

// Encoder settings, shared with the benchmark's command-line reference.
struct H264Settings {
  // libavcodec's encoder: "libx264", "libx265" (tagged hvc1 in MPEG-4 and
  // QuickTime files), "libvpx-vp9" or "png" (RGB pictures).
  const char* encoder = "libx264";
  // libavformat's muxer: "mp4", "mov", "matroska", "webm" or "image2".
  const char* muxer = "mp4";
  // x264 "veryfast" keeps a 1280 x 1280 morph well above real time on two
  // cores; at constant quality 18 smooth gradients and cross-fades show no
  // blocking (a morph has no fine motion that would need a slower preset).
  const char* preset = "veryfast";  // x264 and x265 speed; not used by the others
  int crf = 18;                      // constant quality (x264, x265, VP9's crf); not used by png
  const char* profile = "high";      // x264 only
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
