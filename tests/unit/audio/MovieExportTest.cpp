// Exporting a composition with a video track to MP4: the video packets are
// copied unchanged, the audio is the mixed music as AAC, and the index (moov)
// comes before the data for network use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/MusicSetting.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "audio/AudioTestSupport.h"
#include "export/ExportTestSupport.h"
#include "platform/video/H264Mp4Writer.h"
#include "render/MovieDecode.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace fyrnel {
namespace {
namespace fs = std::filesystem;
using media::MediaKind;


// Exports the movie with the music under it over the movie's whole length,
// as the video export does; returns the finished session.
std::shared_ptr<media::ExportSession> exportWithMusic(const fs::path& movie, const std::string& musicFile,
                                                      const fs::path& out, double* length) {
  auto video = media::FileAsset::open(movie);
  EXPECT_NE(video, nullptr);
  if (!video) return nullptr;
  MusicSetting m = MusicSetting::noMusic();
  m.musicurl = musicFile;
  m.musictype = 3;
  m.fadeout = 1;
  auto music = m.fullass(kNoLengthLimit);
  EXPECT_NE(music, nullptr);
  if (!music) return nullptr;

  // The movie's length decides; the music is cut at its end.
  auto comp = std::make_shared<media::Composition>();
  const double len = video->duration();
  *length = len;
  auto audioTrack = comp->addMutableTrack(MediaKind::Audio);
  comp->insertTimeRange(audioTrack, media::TimeRange::fromSeconds(0, len, 1000000000),
                        *music->ass->firstTrack(MediaKind::Audio), media::MediaTime{0, 1000000000});
  auto videoTrack = comp->addMutableTrack(MediaKind::Video);
  comp->insertTimeRange(videoTrack, media::TimeRange::fromSeconds(0, len, 1000000000),
                        *video->firstTrack(MediaKind::Video), media::MediaTime{0, 1000000000});
  auto mix = m.recreateMix(audioTrack, static_cast<float>(std::min(10.0, len - 0.1)));

  auto session = media::ExportSession::create(comp, media::ExportPreset::HighestQuality);
  session->outputURL = out;
  session->outputFileType = media::ExportFileType::MPEG4;
  session->shouldOptimizeForNetworkUse = true;
  session->audioMix = mix;
  session->exportSynchronously();
  return session;
}

TEST(MovieExportTest, VideoIsCopiedAndMusicMixedUnderIt) {
  fs::path dir = paths::tempDir() / "movie";
  fs::path movie = dir / "video.mp4";
  ASSERT_TRUE(test::makeSilentVideo(movie, 3));
  ASSERT_TRUE(test::makeTone(paths::documentsDir() / "record" / "long.m4a", 440, 10));

  fs::path out = dir / "out_test.mp4";
  double len = 0;
  auto session = exportWithMusic(movie, "long.m4a", out, &len);
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->status(), media::ExportStatus::Completed) << session->error()->localizedDescription;

  auto result = media::FileAsset::open(out);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->tracksWithKind(MediaKind::Video).size(), 1u);
  EXPECT_EQ(result->tracksWithKind(MediaKind::Audio).size(), 1u);
  EXPECT_NEAR(result->duration(), len, 0.05);
  auto srcPackets = test::streamPackets(movie, AVMEDIA_TYPE_VIDEO);
  ASSERT_FALSE(srcPackets.empty());
  EXPECT_EQ(test::streamPackets(out, AVMEDIA_TYPE_VIDEO), srcPackets);

  auto bytes = readWholeFile(out);
  ASSERT_TRUE(bytes.has_value());
  std::string text(bytes->begin(), bytes->end());
  ASSERT_NE(text.find("moov"), std::string::npos);
  EXPECT_LT(text.find("moov"), text.find("mdat"));

  auto pcm = media::decodeAudioFile(out);
  ASSERT_TRUE(pcm);
  EXPECT_NEAR(pcm->seconds(), len, 0.05);
  EXPECT_GT(test::rms(*pcm, 0.5, 1.5), 0.3);
  EXPECT_LT(test::rms(*pcm, len - 0.1, len), 0.01);  // faded out 0.1 s before the end
}

TEST(MovieExportTest, RenderedMovieKeepsItsLengthAndEveryFrame) {
  // A movie as the movie writer makes it: H.264 with reordered frames, frame
  // k at 10k / 300 s, each lasting 10 / 300 s.
  fs::path dir = paths::tempDir() / "movie-length";
  fs::create_directories(dir);
  fs::path movie = dir / "video.mp4";
  const int frames = 90;
  {
    H264Mp4Writer writer;
    std::string error;
    ASSERT_TRUE(writer.open(movie, 64, 64, 300, 10, H264Settings{}, &error)) << error;
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    for (int k = 0; k < frames; ++k) {
      for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i / 4 + 7 * k) % 251);
      ASSERT_TRUE(writer.addFrame(rgba.data(), 10 * k, &error)) << error;
    }
    ASSERT_TRUE(writer.finish(&error)) << error;
  }
  ASSERT_TRUE(test::makeTone(paths::documentsDir() / "record" / "tone5.m4a", 440, 5));

  fs::path out = dir / "exported.mp4";
  double len = 0;
  auto session = exportWithMusic(movie, "tone5.m4a", out, &len);
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->status(), media::ExportStatus::Completed) << session->error()->localizedDescription;

  test::DecodedMovie rendered = test::decodeMovie(movie);
  test::DecodedMovie exported = test::decodeMovie(out);
  EXPECT_DOUBLE_EQ(len, 3.0);
  EXPECT_DOUBLE_EQ(rendered.durationSeconds, 3.0);
  // The last frame keeps its 1/30 s: the video track is as long as the movie.
  EXPECT_DOUBLE_EQ(exported.durationSeconds, 3.0);
  EXPECT_EQ(exported.otherStreams, 1);
  ASSERT_EQ(exported.pts.size(), static_cast<std::size_t>(frames));
  const double tick = av_q2d(exported.timeBase);
  for (int k = 0; k < frames; ++k) ASSERT_NEAR(exported.pts[k] * tick, k / 30.0, 1e-9) << k;
}

TEST(MovieExportTest, AFailedExportLeavesNothing) {
  fs::path dir = paths::tempDir() / "movie-fail";
  fs::create_directories(dir);
  ASSERT_TRUE(test::makeTone(dir / "tone.m4a", 440, 1));
  auto asset = media::FileAsset::open(dir / "tone.m4a");
  ASSERT_NE(asset, nullptr);
  auto comp = media::Composition::plainCopy(*asset);
  ASSERT_TRUE(writeFileAtomic(dir / "keep.txt", std::string_view("keep")));
  fs::remove(dir / "tone.m4a");  // the source goes away before the export reads it

  auto session = media::ExportSession::create(comp, media::ExportPreset::AudioOnly);
  session->outputURL = dir / "out.m4a";
  session->outputFileType = media::ExportFileType::M4a;
  session->exportSynchronously();
  EXPECT_EQ(session->status(), media::ExportStatus::Failed);
  ASSERT_TRUE(session->error().has_value());
  EXPECT_FALSE(session->error()->localizedDescription.empty());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
}

}  // namespace
}  // namespace fyrnel
