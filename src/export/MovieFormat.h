#pragma once
// What a rendered morph is written as: the container (or a GIF, or one
// picture per frame), the video codec and its constant quality, the frame
// size, the frame rate and the pace of the transitions. The default is the
// H.264 MP4 at the screen mode's size, 30 frames per second, quality 18,
// linear transitions.
//
// Plain values and functions of values; any thread.
#include <optional>
#include <string>

#include "platform/media/ExportSession.h"
#include "platform/video/H264Mp4Writer.h"
#include "render/Ease.h"
#include "render/OutputSize.h"

namespace fyrnel {

enum class MovieContainer {
  Mp4,       // .mp4 / .m4v: H.264 or HEVC, AAC
  Mov,       // .mov: H.264 or HEVC, AAC
  Matroska,  // .mkv: H.264, HEVC or VP9, AAC
  WebM,      // .webm: VP9, Opus
  Gif,       // .gif: the animated GIF alone, no sound
  Pictures,  // NAME%05d.png: one PNG per frame, numbered from 1, no sound
};

enum class VideoCodec { H264, Hevc, Vp9 };

struct MovieFormat {
  MovieContainer container = MovieContainer::Mp4;
  VideoCodec codec = VideoCodec::H264;
  std::optional<int> quality;        // constant quality; none: the codec's default
  std::string preset = "veryfast";   // x264 and x265 speed
  FrameSize size{};                  // no pixels: the screen mode's usual size
  int fps = 30;
  Ease ease = Ease::Linear;
  bool operator==(const MovieFormat&) const = default;
};

// The kinds of output a user picks from (the application's save dialog and
// its export options): a name for people, the container and codec, and the
// file name endings, the first one given to new names. Every name that picks
// a container by its ending is here; pictures also need a frame number field
// on the command line (containerForName).
struct OutputType {
  const char* label;
  MovieContainer container;
  VideoCodec codec;
  const char* extensions;  // without dots, separated by spaces
};
inline constexpr OutputType kOutputTypes[] = {
    {"MP4 (H.264)", MovieContainer::Mp4, VideoCodec::H264, "mp4 m4v"},
    {"MP4 (HEVC)", MovieContainer::Mp4, VideoCodec::Hevc, "mp4 m4v"},
    {"WebM (VP9)", MovieContainer::WebM, VideoCodec::Vp9, "webm"},
    {"Matroska (MKV)", MovieContainer::Matroska, VideoCodec::H264, "mkv"},
    {"QuickTime (MOV)", MovieContainer::Mov, VideoCodec::H264, "mov"},
    {"PNG frames", MovieContainer::Pictures, VideoCodec::H264, "png"},
    {"GIF", MovieContainer::Gif, VideoCodec::H264, "gif"},
};
// Whether `extension` (without the dot, any case) is one of the type's endings.
bool typeHasExtension(const OutputType& type, const std::string& extension);

// The frame rates offered.
inline constexpr int kMovieRates[] = {24, 25, 30, 50, 60};
// The short sides offered by name (any WxH of the screen mode's shape is taken too).
inline constexpr int kShortSides[] = {480, 720, 1080, 1440, 2160};
// x264's and x265's presets, fastest first.
inline constexpr const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                           "medium",    "slow",      "slower",   "veryslow"};

// The container an output name asks for: by its extension (any case), a
// .png name with one frame number field ("%d" or "%05d") for pictures. None
// for anything else (a .png without the field included).
std::optional<MovieContainer> containerForName(const std::string& fileName);
// The container a --format value names: mp4, mov, mkv, webm, gif or png.
std::optional<MovieContainer> containerNamed(const std::string& name);
// The codec a --codec value names: h264, hevc (or h265) or vp9.
std::optional<VideoCodec> codecNamed(const std::string& name);
std::string codecName(VideoCodec codec);
std::string containerName(MovieContainer container);
// For messages: every name the outputs may end in.
std::string knownOutputNames();

// Whether the container takes the codec (WebM only VP9; MP4 and QuickTime
// H.264 and HEVC; Matroska all three). GIF and pictures take H.264, which
// stands for "not chosen".
bool containerTakes(MovieContainer container, VideoCodec codec);
// The codec a container gets when none is chosen.
VideoCodec defaultCodec(MovieContainer container);

// The range of constant-quality values of the codec, best first, and its default.
struct QualityRange {
  int best, worst, standard;
};
QualityRange qualityRange(VideoCodec codec);

// The encoder settings of the movie the frames are written into: for
// pictures PNG files, otherwise the container itself (a GIF alone is drawn
// without a movie; H.264 stands for it). Keyframes every two seconds.
H264Settings encoderSettings(const MovieFormat& format);
// The file type of the finished movie (the containers with sound).
media::ExportFileType exportFileType(MovieContainer container);
// The extension of the rendered movie in the work folder (".mp4" for a GIF,
// which has none), empty for pictures.
std::string workExtension(MovieContainer container);

}  // namespace fyrnel
