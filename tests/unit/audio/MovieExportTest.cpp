// Exporting a composition with a video track to MP4: the video packets are
// copied unchanged, the audio is the mixed music as AAC, and the index (moov)
// comes before the data for network use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/MusicObj.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "audio/AudioTestSupport.h"
#include "export/ExportTestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace fyrnel {
namespace {
namespace fs = std::filesystem;
using media::MediaKind;


TEST(MovieExportTest, VideoIsCopiedAndMusicMixedUnderIt) {
  fs::path dir = paths::tempDir() / "movie";
  fs::path movie = dir / "video.mp4";
  ASSERT_TRUE(test::makeSilentVideo(movie, 3));
  ASSERT_TRUE(test::makeTone(paths::documentsDir() / "record" / "long.m4a", 440, 10));

  auto video = media::FileAsset::open(movie);
  ASSERT_NE(video, nullptr);
  MusicObj m = MusicObj::noMusic();
  m.musicurl = "long.m4a";
  m.musictype = 3;
  m.fadeout = 1;
  auto music = m.fullass(kNoLengthLimit);
  ASSERT_NE(music, nullptr);

  // The movie's length decides; the music is cut at its end.
  auto comp = std::make_shared<media::Composition>();
  const double len = video->duration();
  auto audioTrack = comp->addMutableTrack(MediaKind::Audio);
  comp->insertTimeRange(audioTrack, media::TimeRange::fromSeconds(0, len, 1000000000),
                        *music->ass->firstTrack(MediaKind::Audio), media::MediaTime{0, 1000000000});
  auto videoTrack = comp->addMutableTrack(MediaKind::Video);
  comp->insertTimeRange(videoTrack, media::TimeRange::fromSeconds(0, len, 1000000000),
                        *video->firstTrack(MediaKind::Video), media::MediaTime{0, 1000000000});
  auto mix = m.recreateMix(audioTrack, static_cast<float>(std::min(10.0, len - 0.1)));

  fs::path out = dir / "out_test.mp4";
  auto session = media::ExportSession::create(comp, media::ExportPreset::HighestQuality);
  session->outputURL = out;
  session->outputFileType = media::ExportFileType::MPEG4;
  session->shouldOptimizeForNetworkUse = true;
  session->audioMix = mix;
  session->exportSynchronously();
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

TEST(MovieExportTest, AFailedExportLeavesNothing) {
  fs::path dir = paths::tempDir() / "movie-fail";
  fs::create_directories(dir);
  ASSERT_TRUE(test::makeTone(dir / "tone.m4a", 440, 1));
  auto asset = media::FileAsset::open(dir / "tone.m4a");
  ASSERT_NE(asset, nullptr);
  auto comp = media::Composition::plainCopy(*asset);
  ASSERT_TRUE(writeFileAtomic(dir / "keep.txt", std::string_view("keep")));
  fs::remove(dir / "tone.m4a");  // the source goes away before the export reads it

  auto session = media::ExportSession::create(comp, media::ExportPreset::AppleM4A);
  session->outputURL = dir / "out.m4a";
  session->outputFileType = media::ExportFileType::AppleM4A;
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
