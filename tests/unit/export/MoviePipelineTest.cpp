// The application's movie pipeline end to end, through the movie job: render
// the project's faces, mix the music, save to the video library, hand over. Files are
// checked by reading them back with libavformat.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "export/ExportTestSupport.h"
#include "export/MovieExport.h"
#include "export/MovieMix.h"
#include "export/MoviePipeline.h"
#include "export/VideoLibrary.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/media/AudioRender.h"
#include "render/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

struct Handover {
  std::int32_t index = -1;
  std::string result;
};

class MoviePipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::requireGL();
    if (IsSkipped()) return;
    dispatch::setMainThread();
    std::error_code ec;
    fs::remove_all(videoLibraryDir(), ec);
    project_ = std::make_shared<Project>();
    // Three faces, 0.2 s kept and 0.3 s morphing each: a short movie.
    project_->faces = {test::makeFace(test::quadrants(64, 64), 0.2f, 0.3f),
                    test::solidFace(cv::Vec3b(200, 40, 40), 0.2f, 0.3f),
                    test::solidFace(cv::Vec3b(40, 200, 40), 0.2f, 0.3f)};
    pipeline_ = MoviePipeline::create(
        project_, ui_, [] { return MorphSettings{}; }, [this] { ++previewPauses_; });
    pipeline_->saveIndex = [this](std::int32_t index, const std::string& result) {
      handovers_.push_back(Handover{index, result});
    };
  }

  // Puts a 10 s tone (amplitude 0.5) under the project, with a fade-out.
  void addMusic(float fadeout) {
    ASSERT_TRUE(test::makeTone(paths::documentsDir() / "record" / "tone.m4a", 440, 10));
    MusicSetting m = MusicSetting::noMusic();
    m.musicurl = "tone.m4a";
    m.musictype = 3;
    m.vol = 1;
    m.fadeout = fadeout;
    project_->music = m;
    pipeline_->updateHasMusic();
    ASSERT_TRUE(pipeline_->hasMusic);
  }

  // Runs the pipeline for the target and waits until it has ended (the
  // interaction block is lifted after an alert, a hand-over or a cancellation).
  void share(std::int32_t index) {
    const std::size_t alerts = ui_.alerts.size(), handed = handovers_.size();
    const int cancelled = ui_.cancelled;
    pipeline_->startExport(index);
    ASSERT_TRUE(dispatch::runMainUntil(
        [&] {
          return ui_.blocked == 0 &&
                 (ui_.alerts.size() > alerts || handovers_.size() > handed || ui_.cancelled > cancelled);
        },
        std::chrono::seconds(180)));
    dispatch::drainMain();
  }

  std::shared_ptr<Project> project_;
  int previewPauses_ = 0;
  test::RecordingUi ui_;
  std::shared_ptr<MoviePipeline> pipeline_;
  std::vector<Handover> handovers_;
};

fs::file_time_type modified(const fs::path& p) {
  std::error_code ec;
  return fs::last_write_time(p, ec);
}

TEST_F(MoviePipelineTest, MusicIsCutAtTheMovieEndAndFadedOutUnderTheCopiedVideo) {
  addMusic(1.0f);
  std::vector<std::string> log;
  setLogSink([&](std::string_view line) { log.emplace_back(line); });
  share(kShareEmail);
  setLogSink({});
  // The application's export is the movie job, as the command line's is.
  EXPECT_NE(std::find(log.begin(), log.end(), "movie job done: 45 frames\n"), log.end());
  ASSERT_TRUE(ui_.alerts.empty()) << ui_.alerts[0].message;
  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_EQ(handovers_[0].index, kShareEmail);
  const fs::path out = handovers_[0].result;
  EXPECT_EQ(out.parent_path(), paths::tempDir());
  EXPECT_EQ(out.filename().string().rfind("out_", 0), 0u);
  EXPECT_EQ(out.extension(), ".mp4");
  EXPECT_TRUE(pipeline_->exporter->isCurrent);
  EXPECT_EQ(pipeline_->exporter->path, out.string());
  EXPECT_EQ(ui_.events.front(), "show Rendering...");
  EXPECT_EQ(ui_.events.back(), "hide");
  EXPECT_FALSE(ui_.progressShown);
  // The render fills the first half of the indicator, the export the second.
  ASSERT_FALSE(ui_.fractions.empty());
  EXPECT_LE(ui_.fractions.front(), 0.5f);
  for (float f : ui_.fractions) EXPECT_LE(f, 1.0f);

  // Video and AAC audio. Three faces of 0.2 + 0.3 s, looping back to the
  // first: 1.5 s, 45 frames at 30 a second.
  EXPECT_EQ(test::streamPackets(out, AVMEDIA_TYPE_VIDEO).size(), 45u);
  EXPECT_EQ(pipeline_->lastRenderedFrames(), 45);
  auto codecs = test::streamCodecs(out);
  std::multiset<std::string> kinds(codecs.begin(), codecs.end());
  EXPECT_EQ(kinds, (std::multiset<std::string>{"h264", "aac"}));

  // Index first, for playing while downloading.
  auto bytes = readWholeFile(out);
  ASSERT_TRUE(bytes.has_value());
  std::string text(bytes->begin(), bytes->end());
  EXPECT_LT(text.find("moov"), text.find("mdat"));

  // The 10 s music stops with the movie and is silent its last 0.1 s.
  const double movieLength = 1.5;
  auto pcm = media::decodeAudioFile(out);
  ASSERT_TRUE(pcm);
  EXPECT_NEAR(pcm->seconds(), movieLength, 0.05);
  EXPECT_GT(test::rms(*pcm, 0.05, 0.3), 0.25);
  EXPECT_LT(test::rms(*pcm, movieLength - 0.1, movieLength), 0.01);
}

TEST_F(MoviePipelineTest, UnchangedProjectRendersOnceAndPhotosAddsAnItemEachTime) {
  share(kShareEmail);
  ASSERT_EQ(handovers_.size(), 1u);
  const std::string path = handovers_[0].result;
  const auto exportedAt = modified(path);

  // Another file target: the same export, nothing rendered or exported again.
  share(kShareMore);
  ASSERT_EQ(handovers_.size(), 2u);
  EXPECT_EQ(handovers_[1].result, path);
  // A library target after it only adds the library item; Join Video again
  // reuses that item; Photos always adds a new one.
  share(kShareJoinVideo);
  share(kShareJoinVideo);
  share(kSharePhotos);
  share(kSharePhotos);
  ASSERT_EQ(handovers_.size(), 6u);
  EXPECT_EQ(ui_.renders(), 1);
  EXPECT_EQ(modified(path), exportedAt);
  EXPECT_TRUE(ui_.alerts.empty());
  EXPECT_EQ(ui_.blocked, 0);

  const std::string joined = handovers_[2].result;
  EXPECT_EQ(handovers_[3].result, joined);
  std::set<std::string> items{joined, handovers_[4].result, handovers_[5].result};
  EXPECT_EQ(items.size(), 3u);
  std::set<std::string> inLibrary;
  for (const auto& e : fs::directory_iterator(videoLibraryDir())) inLibrary.insert(e.path().string());
  EXPECT_EQ(inLibrary, items);
  for (const auto& item : items) {
    EXPECT_TRUE(fs::path(item).is_absolute());
    EXPECT_EQ(readWholeFile(item), readWholeFile(path)) << item;
  }

  // A change of the project renders again.
  pipeline_->setExportCurrent(false);
  share(kShareEmail);
  EXPECT_EQ(ui_.renders(), 2);
}

TEST_F(MoviePipelineTest, WithoutMusicTheMovieIsCopiedAndOldOutFilesAreRemoved) {
  // Work files of earlier exports and GIFs go; names of 4 characters or
  // fewer, or not starting with "out", stay.
  struct Case {
    const char* name;
    bool removed;
  };
  const Case cases[] = {{"out.gif", true},      {"out.png", true}, {"out_2024-01-01-00-00-00.mp4", true},
                        {"outer", true},        {"out1", false},   {"out", false},
                        {"xout.gif", false},    {"Out.gif", false}, {"video.txt", false}};
  for (const Case& c : cases) ASSERT_TRUE(writeFileAtomic(paths::tempDir() / c.name, std::string_view("x")));

  share(kShareEmail);
  ASSERT_EQ(handovers_.size(), 1u);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(paths::tempDir() / c.name), !c.removed) << c.name;

  const fs::path out = handovers_[0].result;
  EXPECT_EQ(test::streamCodecs(out), std::vector<std::string>{"h264"});
  EXPECT_EQ(test::streamPackets(out, AVMEDIA_TYPE_VIDEO).size(), 45u);
}

TEST_F(MoviePipelineTest, CancelDuringRenderingEndsCancelledLeavingNoMovie) {
  addMusic(0.0f);
  bool sent = false;
  ui_.onProgress = [&](float) {  // the indicator's Cancel, pressed while rendering
    if (!sent && ui_.cancel) ui_.cancel();
    sent = true;
  };
  share(kSharePhotos);

  EXPECT_TRUE(handovers_.empty());
  // Told as a cancellation, not as a failure to save.
  EXPECT_TRUE(ui_.alerts.empty());
  EXPECT_EQ(ui_.cancelled, 1);
  // The movie ended early is not kept for a later share.
  EXPECT_LT(pipeline_->lastRenderedFrames(), 45);
  EXPECT_FALSE(pipeline_->running());
  EXPECT_FALSE(pipeline_->exporter->isCurrent);
  EXPECT_FALSE(pipeline_->exporter->path);
  EXPECT_EQ(ui_.blocked, 0);
  EXPECT_FALSE(ui_.progressShown);
  EXPECT_FALSE(fs::exists(videoLibraryDir()) && !fs::is_empty(videoLibraryDir()));
  for (const auto& e : fs::directory_iterator(paths::tempDir())) {
    EXPECT_NE(e.path().filename().string().rfind("out_", 0), 0u) << e.path();
  }
}

TEST_F(MoviePipelineTest, UnwritableFoldersEndInTheErrorAlertWithNothingHandedOver) {
  // The movie cannot be written where the user chose: the error alert naming it.
  pipeline_->destination = paths::tempDir() / "no such folder" / "video.mp4";
  share(kShareSaveFile);
  EXPECT_TRUE(handovers_.empty());
  ASSERT_EQ(ui_.alerts.size(), 1u);
  EXPECT_EQ(ui_.alerts[0].title, "Not saved");
  EXPECT_NE(ui_.alerts[0].message.find("no such folder"), std::string::npos) << ui_.alerts[0].message;
  EXPECT_EQ(ui_.blocked, 0);
  EXPECT_FALSE(pipeline_->exporter->path);

  // The export cannot be written: state 3 with the error, no file.
  std::vector<int> states;
  std::optional<media::MediaError> error;
  const fs::path blocked = paths::tempDir() / "no such folder" / "out_x.mp4";
  const fs::path silent = paths::tempDir() / "video.mp4";
  ASSERT_TRUE(test::makeSilentVideo(silent, 1));
  exportMovie(movieWithMusic(silent, nullptr), blocked, [&](int state, const std::optional<media::MediaError>& e, float) {
    states.push_back(state);
    if (e) error = e;
  });
  ASSERT_TRUE(dispatch::runMainUntil([&] { return !states.empty() && states.back() >= kExportFinished; },
                                     std::chrono::seconds(60)));
  EXPECT_EQ(states.back(), kExportFailed);
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->localizedDescription.empty());
  EXPECT_FALSE(fs::exists(blocked));
}

// A face's picture file gone while the movie is made: the alert names it,
// nothing is handed over and nothing rendered is kept, for a movie as for
// pictures.
TEST_F(MoviePipelineTest, AFacePictureThatCannotBeReadEndsInTheAlertNamingIt) {
  FaceItem& third = *project_->faces[2];
  third.cropImage = third.cropImage.keptInWorkFile(paths::tempDir());
  ASSERT_FALSE(third.cropImage.file().empty());
  const fs::path gone = third.cropImage.file();
  ASSERT_TRUE(fs::remove(gone));
  const fs::path saved = paths::tempDir() / "saved";
  for (const MovieContainer container : {MovieContainer::Mp4, MovieContainer::Pictures}) {
    pipeline_->format.container = container;
    pipeline_->destination = container == MovieContainer::Pictures ? saved / "%05d.png" : fs::path(saved.string() + ".mp4");
    const std::size_t alerts = ui_.alerts.size();
    share(kShareSaveFile);
    EXPECT_TRUE(handovers_.empty());
    ASSERT_EQ(ui_.alerts.size(), alerts + 1) << containerName(container);
    EXPECT_NE(ui_.alerts.back().message.find(gone.string() + ": the picture cannot be read (No such file or directory)"),
              std::string::npos)
        << ui_.alerts.back().message;
    EXPECT_EQ(ui_.blocked, 0);
    EXPECT_FALSE(pipeline_->exporter->path);
  }
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_FALSE(fs::exists(saved.string() + ".mp4"));
}

TEST_F(MoviePipelineTest, ALibraryFolderThatCannotBeWrittenIsAnErrorOfTheSave) {
  // A ready export, so only the library step runs.
  const fs::path ready = paths::tempDir() / "out_ready.mp4";
  ASSERT_TRUE(writeFileAtomic(ready, std::string_view("movie")));
  pipeline_->exporter->isCurrent = true;
  pipeline_->exporter->path = ready.string();
  fs::create_directories(videoLibraryDir().parent_path());
  ASSERT_TRUE(writeFileAtomic(videoLibraryDir(), std::string_view("not a folder")));

  // A target that needs no library item goes straight on.
  share(kShareEmail);
  ASSERT_EQ(handovers_.size(), 1u);
  EXPECT_EQ(handovers_[0].result, ready.string());
  // One that needs it gets the error alert naming the folder.
  share(kSharePhotos);
  EXPECT_EQ(handovers_.size(), 1u);
  ASSERT_EQ(ui_.alerts.size(), 1u);
  EXPECT_EQ(ui_.alerts[0].title, "Video");
  EXPECT_NE(ui_.alerts[0].message.find(videoLibraryDir().string()), std::string::npos) << ui_.alerts[0].message;
  EXPECT_EQ(ui_.blocked, 0);
  auto left = readWholeFile(videoLibraryDir());  // left as it was
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(std::string(left->begin(), left->end()), "not a folder");

  // Without a library folder the save makes it.
  fs::remove(videoLibraryDir());
  share(kSharePhotos);
  ASSERT_EQ(handovers_.size(), 2u);
  EXPECT_EQ(fs::path(handovers_[1].result).parent_path(), videoLibraryDir());
  EXPECT_EQ(readWholeFile(handovers_[1].result), readWholeFile(ready));
  EXPECT_EQ(ui_.alerts.size(), 1u);
}

TEST_F(MoviePipelineTest, ShareNeedsTwoFaces) {
  int menus = 0, loads = 0;
  pipeline_->share([&] { ++menus; }, [&] { ++loads; });
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(previewPauses_, 1) << "the preview stops before the menu opens";
  EXPECT_TRUE(ui_.alerts.empty());

  project_->faces.resize(1);
  pipeline_->share([&] { ++menus; }, [&] { ++loads; });
  EXPECT_EQ(menus, 1);
  ASSERT_EQ(ui_.alerts.size(), 1u);
  const ExportAlert& alert = ui_.alerts[0];
  EXPECT_EQ(alert.title, "");
  EXPECT_EQ(alert.message, "Load at leat 2 faces to make fyrnel.");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Cancel", "Load now"}));
  alert.action(0);
  EXPECT_EQ(loads, 0);
  alert.action(1);
  EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace fyrnel

namespace fyrnel {
namespace {

TEST(ShareExporterTest, AFailedLibrarySaveKeepsTheExportAndARetryOnlySavesAgain) {
  dispatch::setMainThread();
  test::RecordingUi ui;
  auto exporter = ShareExporter::create(ui);
  std::error_code ec;
  fs::remove_all(videoLibraryDir(), ec);
  fs::create_directories(videoLibraryDir());
  const fs::path movie = paths::tempDir() / "out_kept.mp4";
  fs::remove(movie, ec);
  exporter->path = movie.string();  // an export whose file has gone

  std::vector<std::optional<std::string>> results;
  std::vector<std::optional<media::MediaError>> errors;
  auto comp = [&](const std::optional<std::string>& r, std::int32_t, const std::optional<media::MediaError>& e) {
    results.push_back(r);
    errors.push_back(e);
  };
  exporter->deliver(true, comp);
  ASSERT_TRUE(dispatch::runMainUntil([&] { return !results.empty(); }, std::chrono::seconds(30)));
  ASSERT_TRUE(errors[0].has_value());
  EXPECT_FALSE(results[0].has_value());
  ASSERT_EQ(ui.alerts.size(), 1u);
  EXPECT_EQ(ui.alerts[0].message, "Cannot save to photo album, error message:" + errors[0]->localizedDescription);
  EXPECT_EQ(ui.blocked, 0);
  EXPECT_FALSE(exporter->isCurrent);
  EXPECT_FALSE(exporter->localId);
  EXPECT_EQ(exporter->path, movie.string());
  EXPECT_TRUE(fs::is_empty(videoLibraryDir()));

  // The retry reuses the export and only adds the library item.
  ASSERT_TRUE(writeFileAtomic(movie, std::string_view("movie")));
  exporter->deliver(true, comp);
  ASSERT_TRUE(dispatch::runMainUntil([&] { return results.size() == 2; }, std::chrono::seconds(30)));
  EXPECT_FALSE(errors[1].has_value());
  ASSERT_TRUE(results[1].has_value());
  EXPECT_EQ(fs::path(*results[1]).parent_path(), videoLibraryDir());
  EXPECT_EQ(exporter->localId, results[1]);
  EXPECT_TRUE(exporter->isCurrent);
  EXPECT_EQ(exporter->path, movie.string());
  EXPECT_TRUE(fs::exists(movie));
  EXPECT_EQ(ui.alerts.size(), 1u);
  EXPECT_EQ(ui.blocked, 0);
}

// Whatever failed, the alert shows the error's own text.
TEST(ShareExporterTest, TheFailureAlertShowsTheError) {
  test::RecordingUi ui;
  auto exporter = ShareExporter::create(ui);
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {1, "Cannot save to photo album, error message:disk full"},
      {-11800, "Cannot save to photo album, error message:disk full"},
  };
  for (const Case& c : cases) {
    int calls = 0;
    exporter->saveFinish(std::nullopt, 0, media::MediaError{"x", c.code, "disk full"},
                       [&](const std::optional<std::string>& r, bool islocal,
                           const std::optional<media::MediaError>& e) {
                         ++calls;
                         EXPECT_FALSE(r.has_value());
                         EXPECT_TRUE(islocal);
                         EXPECT_TRUE(e.has_value());
                       });
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(ui.alerts.empty());
    EXPECT_EQ(ui.alerts.back().title, "Video") << c.code;
    EXPECT_EQ(ui.alerts.back().message, c.message) << c.code;
    EXPECT_EQ(ui.alerts.back().buttons, std::vector<std::string>{"OK"});
  }
  EXPECT_FALSE(exporter->isCurrent);
}

}  // namespace
}  // namespace fyrnel
