// Output names and format choices: which container a name asks for, which
// codecs each container takes, and the encoder settings a format gives (the
// default being the H.264 MP4 the writer has always made).
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "export/MovieFormat.h"

namespace fyrnel {
namespace {

TEST(MovieFormat, TheOutputNameChoosesTheContainer) {
  struct Case {
    const char* name;
    std::optional<MovieContainer> expected;
  };
  const Case cases[] = {
      {"morph.mp4", MovieContainer::Mp4},
      {"dir/Morph.MP4", MovieContainer::Mp4},
      {"morph.m4v", MovieContainer::Mp4},
      {"morph.mov", MovieContainer::Mov},
      {"morph.mkv", MovieContainer::Matroska},
      {"morph.webm", MovieContainer::WebM},
      {"morph.gif", MovieContainer::Gif},
      {"frames/%05d.png", MovieContainer::Pictures},
      {"frames/morph-%d.png", MovieContainer::Pictures},
      {"frames/%3d.PNG", MovieContainer::Pictures},
      {"frames/still.png", std::nullopt},      // no frame number
      {"frames/%d-%d.png", std::nullopt},      // two of them
      {"frames/%s.png", std::nullopt},         // not a number
      {"frames/%05d.jpg", std::nullopt},
      {"%05d/still.png", std::nullopt},        // the field must be in the file's own name
      {"morph.avi", std::nullopt},
      {"morph", std::nullopt},
      {"folder.mp4/morph", std::nullopt},
      {".mp4", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(containerForName(c.name), c.expected) << c.name;
  EXPECT_EQ(containerNamed("WEBM"), MovieContainer::WebM);
  EXPECT_EQ(containerNamed("png"), MovieContainer::Pictures);
  EXPECT_FALSE(containerNamed("avi"));
  EXPECT_EQ(codecNamed("h265"), VideoCodec::Hevc);
  EXPECT_FALSE(codecNamed("av1"));
  // The message about an unknown name lists every known ending.
  for (const char* ext : {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".gif", "%05d.png"}) {
    EXPECT_NE(knownOutputNames().find(ext), std::string::npos) << ext;
  }
}

// The message about an unknown name is made from the list of output types:
// every ending of every type is in it exactly once (the two MP4 types share
// theirs), the pictures' as a numbered pattern, and no other ending is.
TEST(MovieFormat, TheListOfKnownNamesFollowsTheOutputTypes) {
  const std::string known = knownOutputNames();
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (auto pos = known.find(text); pos != std::string::npos; pos = known.find(text, pos + 1)) ++n;
    return n;
  };
  std::set<std::string> endings;
  for (const OutputType& type : kOutputTypes) {
    std::string list = type.extensions;
    for (char* ext = std::strtok(list.data(), " "); ext != nullptr; ext = std::strtok(nullptr, " ")) {
      const std::string named = (type.container == MovieContainer::Pictures ? "%05d." : ".") + std::string(ext);
      EXPECT_EQ(count(named), 1u) << type.label << ": " << named << " in " << known;
      endings.insert(named);
    }
  }
  // Each ending brings one dot; any further dot would be an ending no type has.
  EXPECT_EQ(count("."), endings.size()) << known;
}

TEST(MovieFormat, ContainersTakeTheirCodecs) {
  using C = MovieContainer;
  using V = VideoCodec;
  struct Case {
    C container;
    bool h264, hevc, vp9;
  };
  const Case cases[] = {
      {C::Mp4, true, true, false},      {C::Mov, true, true, false},  {C::Matroska, true, true, true},
      {C::WebM, false, false, true},    {C::Gif, true, false, false}, {C::Pictures, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(containerTakes(c.container, V::H264), c.h264) << containerName(c.container);
    EXPECT_EQ(containerTakes(c.container, V::Hevc), c.hevc) << containerName(c.container);
    EXPECT_EQ(containerTakes(c.container, V::Vp9), c.vp9) << containerName(c.container);
    EXPECT_TRUE(containerTakes(c.container, defaultCodec(c.container))) << containerName(c.container);
  }
}

TEST(MovieFormat, EncoderSettings) {
  // The default format gives exactly the writer's own defaults.
  const H264Settings plain;
  const H264Settings standard = encoderSettings(MovieFormat{});
  EXPECT_STREQ(standard.encoder, "libx264");
  EXPECT_STREQ(standard.muxer, "mp4");
  EXPECT_STREQ(standard.preset, plain.preset);
  EXPECT_STREQ(standard.profile, plain.profile);
  EXPECT_EQ(standard.crf, 18);
  EXPECT_EQ(standard.keyframeInterval, 60);

  struct Case {
    const char* what;
    MovieFormat format;
    const char* encoder;
    const char* muxer;
    int crf, keyframes;
    const char* preset;
  };
  const auto fmt = [](MovieContainer c, VideoCodec v, std::optional<int> q, int fps, const char* preset) {
    MovieFormat f;
    f.container = c;
    f.codec = v;
    f.quality = q;
    f.fps = fps;
    f.preset = preset;
    return f;
  };
  using C = MovieContainer;
  using V = VideoCodec;
  const Case cases[] = {
      {"hevc mp4", fmt(C::Mp4, V::Hevc, std::nullopt, 30, "veryfast"), "libx265", "mp4", 22, 60, "veryfast"},
      {"hevc mov at 60", fmt(C::Mov, V::Hevc, 28, 60, "slow"), "libx265", "mov", 28, 120, "slow"},
      {"webm", fmt(C::WebM, V::Vp9, std::nullopt, 25, "veryfast"), "libvpx-vp9", "webm", 31, 50, "veryfast"},
      {"vp9 mkv", fmt(C::Matroska, V::Vp9, 40, 24, "veryfast"), "libvpx-vp9", "matroska", 40, 48, "veryfast"},
      {"h264 mkv", fmt(C::Matroska, V::H264, 20, 50, "medium"), "libx264", "matroska", 20, 100, "medium"},
      {"pictures", fmt(C::Pictures, V::H264, std::nullopt, 30, "veryfast"), "png", "image2", 18, 60, "veryfast"},
      // A GIF is made from the standard movie, whatever quality was asked for.
      {"gif", fmt(C::Gif, V::H264, 40, 30, "veryfast"), "libx264", "mp4", 18, 60, "veryfast"},
      // An unknown preset leaves the default.
      {"bad preset", fmt(C::Mp4, V::H264, std::nullopt, 30, "warp"), "libx264", "mp4", 18, 60, "veryfast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const H264Settings s = encoderSettings(c.format);
    EXPECT_STREQ(s.encoder, c.encoder);
    EXPECT_STREQ(s.muxer, c.muxer);
    EXPECT_EQ(s.crf, c.crf);
    EXPECT_EQ(s.keyframeInterval, c.keyframes);
    EXPECT_STREQ(s.preset, c.preset);
  }
  EXPECT_EQ(exportFileType(MovieContainer::WebM), media::ExportFileType::WebM);
  EXPECT_EQ(exportFileType(MovieContainer::Mov), media::ExportFileType::QuickTime);
  EXPECT_EQ(exportFileType(MovieContainer::Matroska), media::ExportFileType::Matroska);
  EXPECT_EQ(exportFileType(MovieContainer::Mp4), media::ExportFileType::MPEG4);
}

}  // namespace
}  // namespace fyrnel
