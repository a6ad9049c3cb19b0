// The audio join: sources back to back in one M4A, exported with progress,
// log lines and cancellation through a stop token.
#include <gtest/gtest.h>

#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "export/AudioJoin.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/media/Asset.h"
#include "audio/AudioTestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

struct Report {
  int state;
  std::optional<media::MediaError> error;
  float fraction;
};

// The source files are made once for the suite, while each test collects its own log lines through
// the sink set in SetUp. Tests build a composition with joinSources and joinAudio, then either
// render it directly or pass it to exportAndWait, which runs the main loop and returns the reports
// in order.
class AudioJoinTest : public ::testing::Test {
 protected:
  // Each source has its own frequency, so the pitch at a given time tells which source is playing
  // there. The video has no audio track and lasts 4 s, long enough to show in the total length if
  // it left a gap.
  static void SetUpTestSuite() {
    fs::path c = paths::documentsDir() / "create";
    ASSERT_TRUE(test::makeTone(c / "a.m4a", 400, 10));
    ASSERT_TRUE(test::makeTone(c / "b.m4a", 600, 10));
    ASSERT_TRUE(test::makeTone(c / "c.m4a", 900, 10));
    ASSERT_TRUE(test::makeSilentVideo(c / "silent.mp4", 4));
  }

  void SetUp() override {
    dispatch::setMainThread();
    // The join's steps are trace lines: the checks below read them.
    setDebugLines(true);
    // The lock lets a line arrive from another thread while a test reads the log.
    setLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.emplace_back(line);
    });
  }
  void TearDown() override {
    // The sink holds this fixture's pointer, so it is taken out before the fixture is destroyed.
    setLogSink({});
    setDebugLines(false);
  }

  // The url is a bare file name; the files themselves lie in the "create" folder filled in
  // SetUpTestSuite.
  static MusicSource joined(const char* name) {
    MusicSource item;
    item.type = 4;
    item.url = name;
    return item;
  }

  // Runs the export and the main loop until the last report.
  std::vector<Report> exportAndWait(std::shared_ptr<const media::Asset> comp, bool stopAtStart = false) {
    std::vector<Report> reports;
    bool done = false;
    std::stop_source stop;
    // The callback writes reports and done without a lock, so it has to run on the thread that
    // waits in runMainUntil.
    exportAudio(comp, joinedAudioPath(), [&](int state, const std::optional<media::MediaError>& e, float f) {
      reports.push_back(Report{state, e, f});
      // Asking from within the first report puts the stop before any progress, so the cancelling
      // test does not depend on timing.
      if (state == kExportStarted && stopAtStart) stop.request_stop();
      // Relies on the order of the state values: started and progress lie below kExportFinished,
      // and every state that ends an export must not, or the wait would run to its 120 s limit.
      if (state >= kExportFinished) done = true;
    }, stop.get_token());
    EXPECT_TRUE(dispatch::runMainUntil([&] { return done; }, std::chrono::seconds(120)));
    return reports;
  }

  std::vector<std::string> logLines() {
    // Returns a copy made under the lock, so callers can search it while more lines come in.
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }

  std::mutex logMutex_;
  std::vector<std::string> log_;
};

TEST_F(AudioJoinTest, ThreeTenSecondSourcesGiveOneThirtySecondM4A) {
  auto comp = joinAudio(joinSources({joined("a.m4a"), joined("b.m4a"), joined("c.m4a")}));
  ASSERT_NE(comp, nullptr);
  auto reports = exportAndWait(comp);
  // Only the start and the end are required; a quick export may finish without a progress report.
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front().state, kExportStarted);
  EXPECT_EQ(reports.back().state, kExportFinished);
  EXPECT_FALSE(reports.back().error.has_value());
  // Skips the first and last report. With five reports, 1 to 3 must be progress, and only 2 and 3
  // are compared with the one before, as report 0 is the start.
  for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
    EXPECT_EQ(reports[i].state, kExportProgress);
    EXPECT_GE(reports[i].fraction, 0.0f);
    EXPECT_LE(reports[i].fraction, 1.0f);
    if (i > 1) {
      EXPECT_GE(reports[i].fraction, reports[i - 1].fraction);
    }
  }

  fs::path out = joinedAudioPath();
  EXPECT_EQ(out.filename(), "ao8.m4a");
  auto asset = media::FileAsset::open(out);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->tracksWithKind(media::MediaKind::Audio).size(), 1u);
  EXPECT_TRUE(asset->tracksWithKind(media::MediaKind::Video).empty());
  auto pcm = media::decodeAudioFile(out);
  ASSERT_TRUE(pcm);
  EXPECT_NEAR(pcm->seconds(), 30.0, 0.05);
  // Each window lies around the middle of a source, at 5, 15 and 25 s, away from the joins. The
  // tolerance is 2 % of the tone, 8 Hz at 400.
  EXPECT_NEAR(test::peakFrequency(*pcm, 4.8, 5.2), 400.0, 8.0);
  EXPECT_NEAR(test::peakFrequency(*pcm, 14.8, 15.2), 600.0, 12.0);
  EXPECT_NEAR(test::peakFrequency(*pcm, 24.8, 25.2), 900.0, 18.0);

  auto lines = logLines();
  auto has = [&](const std::string& prefix) {
    // rfind from position 0 matches only at the start of a line, so the text after the prefix may
    // vary.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(has("Export Status 3 (null)"));
  EXPECT_TRUE(has("save done"));
  EXPECT_TRUE(has("filesize=" + std::to_string(fs::file_size(out))));
  // Nothing left beside it under a temporary name.
  for (const auto& e : fs::directory_iterator(paths::tempDir())) {
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
  }
}

TEST_F(AudioJoinTest, ASourceWithoutAudioLeavesNoGap) {
  auto sources = joinSources({joined("a.m4a"), joined("silent.mp4"), joined("missing.m4a"), joined("b.m4a")});
  EXPECT_EQ(sources.size(), 2u);  // the silent video and the missing file give no music
  // Handed over directly, an asset without audio is skipped by the join too.
  auto silent = media::FileAsset::open(paths::documentsDir() / "create" / "silent.mp4");
  ASSERT_NE(silent, nullptr);
  // Placed between the two tones, where a gap would show: counting the 4 s video would give 24 s
  // instead of 20.
  sources.insert(sources.begin() + 1, silent);
  auto comp = joinAudio(sources);
  ASSERT_NE(comp, nullptr);
  EXPECT_NEAR(comp->duration(), 20.0, 0.05);
  auto pcm = media::renderAudio(*comp, nullptr);
  ASSERT_TRUE(pcm);
  EXPECT_NEAR(pcm->seconds(), 20.0, 0.05);
  // The windows end 0.1 s before and begin 0.1 s after the join at 10 s, so a shifted second
  // source would be noticed.
  EXPECT_NEAR(test::peakFrequency(*pcm, 9.7, 9.9), 400.0, 8.0);
  EXPECT_NEAR(test::peakFrequency(*pcm, 10.1, 10.3), 600.0, 12.0);
}

TEST_F(AudioJoinTest, NothingWithAudioGivesNoComposition) {
  auto silent = media::FileAsset::open(paths::documentsDir() / "create" / "silent.mp4");
  ASSERT_NE(silent, nullptr);
  // A null entry is passed over like an asset without audio; with nothing left to join the result
  // is null, as for an empty list.
  EXPECT_EQ(joinAudio({silent, nullptr}), nullptr);
  EXPECT_EQ(joinAudio({}), nullptr);
}

TEST_F(AudioJoinTest, AStopAskedForCancelsTheExportAndKeepsNothing) {
  // Long enough that the first 0.1 s tick comes before the end.
  std::vector<std::shared_ptr<const media::Asset>> many;
  auto a = joinSources({joined("a.m4a")});
  ASSERT_EQ(a.size(), 1u);
  // The same asset is repeated, 30 times 10 s, which gives 300 s to export from one small file.
  for (int i = 0; i < 30; ++i) many.push_back(a[0]);
  auto comp = joinAudio(many);
  ASSERT_NE(comp, nullptr);
  // An earlier file of the same name is removed first.
  ASSERT_TRUE(writeFileAtomic(joinedAudioPath(), std::string_view("old")));

  auto reports = exportAndWait(comp, /*stopAtStart=*/true);
  ASSERT_FALSE(reports.empty());
  const Report& last = reports.back();
  EXPECT_EQ(last.state, kExportCancelled);  // its own state, not an error
  EXPECT_FALSE(last.error.has_value());
  EXPECT_EQ(last.fraction, 1.0f);
  // Neither the earlier "old" file nor a partly written one may remain after cancelling.
  EXPECT_FALSE(fs::exists(joinedAudioPath()));
  auto lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Export Status 5", 0) == 0; }));
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l == "save done"; }));
}

}  // namespace
}  // namespace fyrnel
