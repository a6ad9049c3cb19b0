/*
 * Maps between the names a user types, the containers and codecs they stand for, and the settings
 * the encoder and the export need. File names are matched against kOutputTypes, so an ending added
 * there is recognised and listed in messages without a change here. The functions keep no state
 * between calls; a choice made by name is turned into a MovieFormat elsewhere and comes back
 * through encoderSettings, exportFileType and workExtension, which must agree on the container.
 */
#include "export/MovieFormat.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

namespace fyrnel {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Gives the ending with its dot, in lower case: "out/Film.MP4" gives ".mp4". The folder part is
// cut off first, so that a dot in "v1.2/film" is not taken for an ending. A name whose only dot
// comes first, such as ".mp4", has none.
std::string extensionOf(const std::string& fileName) {
  const auto slash = fileName.find_last_of('/');
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : lower(base.substr(dot));
}

}  // namespace

// Compares whole words of the space-separated list, so "mp" does not match "mp4". For "m4v" in
// "mp4 m4v" the first word spans 0 to 3 and fails; the search goes on at 4 and finds the second.
bool typeHasExtension(const OutputType& type, const std::string& extension) {
  const std::string wanted = lower(extension);
  const std::string list = type.extensions;
  std::size_t start = 0;
  while (start < list.size()) {
    const auto space = list.find(' ', start);
    const std::size_t end = space == std::string::npos ? list.size() : space;
    if (list.compare(start, end - start, wanted) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::optional<MovieContainer> containerForName(const std::string& fileName) {
  const std::string ext = extensionOf(fileName);
  if (ext.empty()) return std::nullopt;
  for (const OutputType& type : kOutputTypes) {
    // substr(1) drops the dot, which the table's endings do not have. Types that share an ending
    // also share a container, so the first match settles it; the codec is not decided here.
    if (!typeHasExtension(type, ext.substr(1))) continue;
    if (type.container != MovieContainer::Pictures) return type.container;
    // Exactly one frame number field in the file's own name, and no other '%'.
    const auto slash = fileName.find_last_of('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // The width is at most one digit, with or without a leading zero: "a%d.png", "a%5d.png" and
    // "a%05d.png" pass, "a%10d.png" and "50%_%d.png" do not. Static, so the pattern is compiled
    // once.
    static const std::regex field(R"(^[^%]*%0?[1-9]?d[^%]*$)");
    if (std::regex_match(base, field)) return MovieContainer::Pictures;
  }
  return std::nullopt;
}

std::optional<MovieContainer> containerNamed(const std::string& name) {
  const std::string n = lower(name);
  if (n == "mp4") return MovieContainer::Mp4;
  if (n == "mov") return MovieContainer::Mov;
  if (n == "mkv") return MovieContainer::Matroska;
  if (n == "webm") return MovieContainer::WebM;
  if (n == "gif") return MovieContainer::Gif;
  if (n == "png") return MovieContainer::Pictures;
  return std::nullopt;
}

std::optional<VideoCodec> codecNamed(const std::string& name) {
  const std::string n = lower(name);
  if (n == "h264") return VideoCodec::H264;
  // Both spellings give one value, which codecName writes back as "hevc".
  if (n == "hevc" || n == "h265") return VideoCodec::Hevc;
  if (n == "vp9") return VideoCodec::Vp9;
  return std::nullopt;
}

std::string codecName(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::Hevc:
      return "hevc";
    case VideoCodec::Vp9:
      return "vp9";
    // The default codec leaves the switch, so the return below also covers a value outside the
    // enum.
    case VideoCodec::H264:
      break;
  }
  return "h264";
}

std::string containerName(MovieContainer container) {
  switch (container) {
    case MovieContainer::Mov:
      return "mov";
    case MovieContainer::Matroska:
      return "mkv";
    case MovieContainer::WebM:
      return "webm";
    case MovieContainer::Gif:
      return "gif";
    case MovieContainer::Pictures:
      return "png";
    case MovieContainer::Mp4:
      break;
  }
  return "mp4";
}

std::string knownOutputNames() {
  // Every ending of every type, each once, in the order of the types; the
  // pictures' ending needs a frame number field, so it comes last, as a pattern.
  std::vector<std::string> endings;
  std::vector<std::string> pictures;
  for (const OutputType& type : kOutputTypes) {
    std::istringstream words(type.extensions);
    for (std::string ext; words >> ext;) {
      // The two MP4 types carry the same endings, so each list is searched before an ending is
      // added.
      std::vector<std::string>& list = type.container == MovieContainer::Pictures ? pictures : endings;
      if (std::find(list.begin(), list.end(), ext) == list.end()) list.push_back(ext);
    }
  }
  std::string text;
  for (const std::string& ext : endings) text += "." + ext + ", ";
  for (const std::string& ext : pictures) text += "or a picture sequence such as frames/%05d." + ext + ", ";
  // Cuts the ", " after the last entry. With the present table the text runs from ".mp4, .m4v,
  // .webm" to "or a picture sequence such as frames/%05d.png".
  return text.empty() ? text : text.substr(0, text.size() - 2);
}

bool containerTakes(MovieContainer container, VideoCodec codec) {
  switch (container) {
    case MovieContainer::Mp4:
    case MovieContainer::Mov:
      return codec == VideoCodec::H264 || codec == VideoCodec::Hevc;
    case MovieContainer::Matroska:
      return true;
    case MovieContainer::WebM:
      return codec == VideoCodec::Vp9;
    case MovieContainer::Gif:
    case MovieContainer::Pictures:
      return codec == VideoCodec::H264;
  }
  return false;
}

VideoCodec defaultCodec(MovieContainer container) {
  return container == MovieContainer::WebM ? VideoCodec::Vp9 : VideoCodec::H264;
}

QualityRange qualityRange(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::Hevc:
      // x265's crf 22 looks about like x264's 18 at a smaller size.
      return {0, 51, 22};
    case VideoCodec::Vp9:
      // libvpx's crf scale; 31 is its usual choice for HD.
      return {0, 63, 31};
    case VideoCodec::H264:
      break;
  }
  return {0, 51, 18};
}

// Starts from the defaults of H264Settings and overrides only what the format changes: MP4 keeps
// the default muxer and H.264 the default encoder.
H264Settings encoderSettings(const MovieFormat& format) {
  H264Settings s;
  // Counted in frames: 30 frames per second gives 60, which is two seconds.
  s.keyframeInterval = 2 * format.fps;
  s.crf = format.quality.value_or(qualityRange(format.codec).standard);
  // The preset's text lives as long as the table of presets.
  for (const char* preset : kPresets) {
    // A preset name that is not in the table leaves the default in place.
    if (format.preset == preset) s.preset = preset;
  }
  switch (format.container) {
    case MovieContainer::Pictures:
      s.encoder = "png";
      s.muxer = "image2";
      // Returns before the codec is looked at, since the encoder is already set.
      return s;
    case MovieContainer::Gif:
      // The movie behind a GIF is only an intermediate step, so a chosen quality is dropped in
      // favour of the standard 18, and the return skips the codec choice.
      s.crf = qualityRange(VideoCodec::H264).standard;
      return s;
    case MovieContainer::Mov:
      s.muxer = "mov";
      break;
    case MovieContainer::Matroska:
      s.muxer = "matroska";
      break;
    case MovieContainer::WebM:
      s.muxer = "webm";
      break;
    case MovieContainer::Mp4:
      break;
  }
  if (format.codec == VideoCodec::Hevc) s.encoder = "libx265";
  if (format.codec == VideoCodec::Vp9) s.encoder = "libvpx-vp9";
  return s;
}

media::ExportFileType exportFileType(MovieContainer container) {
  switch (container) {
    case MovieContainer::Mov:
      return media::ExportFileType::QuickTime;
    case MovieContainer::Matroska:
      return media::ExportFileType::Matroska;
    case MovieContainer::WebM:
      return media::ExportFileType::WebM;
    // Takes in MP4 as well as GIF and pictures, which have no finished movie with sound.
    default:
      return media::ExportFileType::MPEG4;
  }
}

std::string workExtension(MovieContainer container) {
  switch (container) {
    case MovieContainer::Mov:
      return ".mov";
    case MovieContainer::Matroska:
      return ".mkv";
    case MovieContainer::WebM:
      return ".webm";
    // Pictures are named by a numbered pattern in a folder of their own, so there is no single
    // file to give an ending.
    case MovieContainer::Pictures:
      return "";
    default:
      return ".mp4";
  }
}

}  // namespace fyrnel
