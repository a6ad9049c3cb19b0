// The command-line tool run as a user runs it; movies checked with ffprobe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliSupport.h"
#include "audio/AudioTestSupport.h"
#include "platform/Image.h"
#include "platform/media/AudioRender.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

using test::cli;
using test::CliRun;
using test::Probe;

std::string london(const char* name) { return (test::dataDir() / "faces/london" / name).string(); }

Probe probe(const fs::path& movie) {
  Probe p = test::probe(movie);
  EXPECT_TRUE(p.ok) << movie;
  return p;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = paths::tempDir() / "cli-out";
    fs::remove_all(out_);
    fs::create_directories(out_);
  }
  fs::path out_;
};

TEST_F(CliTest, MakeWritesTheMorphWithMusic) {
  fs::path movie = out_ / "three.mp4";
  CliRun r = cli({"make", "--quiet", "--keep", "0.5", "--transform", "0.5", "--music", "A02_Landra's Dream.mp4",
               "--fade-out", "1", "-o", movie.string(), london("001_03.jpg"), london("002_03.jpg"),
               london("003_03.jpg")});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("3 faces detected in 3 photos"), std::string::npos) << r.output;
  Probe p = probe(movie);
  EXPECT_EQ(p.width, 1080);  // portrait by default
  EXPECT_EQ(p.height, 1920);
  EXPECT_DOUBLE_EQ(p.fps, 30.0);
  EXPECT_EQ(p.frames, 90);  // three faces, each held 0.5 s and morphed 0.5 s, looping
  EXPECT_EQ(p.audioCodec, "aac");
  EXPECT_NEAR(p.audioSeconds, 3.0, 0.1);
  // Nothing is left beside the movie.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out_)) ++entries;
  EXPECT_EQ(entries, 1);
}

// The music options heard in the movie. The music is a 4 s staircase: step k
// (source time 0.5 k to 0.5 k + 0.5 s) is a tone of 400 + 200 k Hz, so the
// frequency heard at a moment of the movie tells which part of the music
// plays there. The movie is two faces held 0.5 s and morphed 0.5 s without
// looping: 1.5 s.
TEST_F(CliTest, MusicOptionsShapeTheSoundtrack) {
  const fs::path stairs = out_ / "stairs.wav";
  const std::string tone = "0.5*sin(2*PI*(400+200*floor(2*t))*t)";
  ASSERT_TRUE(test::runFfmpeg("-f lavfi -i \"aevalsrc=" + tone + "|" + tone + ":s=44100:d=4\" -c:a pcm_s16le " +
                              test::quoted(stairs)));
  const double full = 0.5 / std::sqrt(2.0);  // the RMS of the staircase as it is
  // Small copies of two photos keep each run short.
  std::vector<std::string> photos;
  for (const char* name : {"001_03.jpg", "002_03.jpg"}) {
    photos.push_back((out_ / name).string());
    ASSERT_TRUE(writeFileAtomic(photos.back(), Image::fromFile(london(name)).limitSize(400).jpegData(0.9)));
  }

  struct Heard {
    double at;  // seconds into the movie
    int step;   // the staircase step playing there
  };
  struct Level {
    double from, to;  // seconds into the movie
    double min, max;  // RMS there, as a fraction of the music's own
  };
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<Heard> heard;
    std::vector<Level> levels;
  };
  const Case cases[] = {
      {"the whole music", {}, {{0.25, 0}, {0.75, 1}, {1.25, 2}}, {{0.25, 0.35, 0.85, 1.15}, {1.3, 1.4, 0.85, 1.15}}},
      // Source 1..3 s from the movie's start.
      {"start and end", {"--music-start", "1", "--music-end", "3"}, {{0.25, 2}, {0.75, 3}, {1.25, 4}}, {}},
      // Source 2..3 s: one second of music, then nothing.
      {"a part shorter than the movie",
       {"--music-start", "2", "--music-end", "3"},
       {{0.25, 4}, {0.75, 5}},
       {{0.8, 0.9, 0.85, 1.15}, {1.1, 1.4, 0, 0.05}}},
      // 0..0.5 s, then 2.5..4 s.
      {"cut", {"--music-cut", "--music-start", "0.5", "--music-end", "2.5"}, {{0.25, 0}, {0.75, 5}, {1.25, 6}}, {}},
      // Source 0..2 s at double speed: 1 s long, each step 0.25 s, tones unchanged.
      {"double speed",
       {"--music-speed", "2", "--music-end", "2"},
       {{0.125, 0}, {0.375, 1}, {0.625, 2}, {0.875, 3}},
       {{0.8, 0.9, 0.85, 1.15}, {1.1, 1.4, 0, 0.05}}},
      // Source 1.25..1.85 s at half speed: 1.2 s long.
      {"half speed",
       {"--music-speed", "0.5", "--music-start", "1.25", "--music-end", "1.85"},
       {{0.25, 2}, {0.95, 3}},
       {{1.05, 1.15, 0.85, 1.15}, {1.3, 1.45, 0, 0.05}}},
      // Rising from silence to the full level over the first 0.5 s.
      {"fade-in", {"--fade-in", "0.5"}, {}, {{0.0, 0.08, 0, 0.25}, {0.2, 0.3, 0.35, 0.65}, {0.6, 0.9, 0.85, 1.15}}},
      // The music ends 0.1 s before the movie (at 1.4 s); a fade is at most half
      // of that, so this one runs from 0.7 to 1.4 s.
      {"fade-out",
       {"--fade-out", "1"},
       {},
       {{0.25, 0.35, 0.85, 1.15}, {0.5, 0.65, 0.85, 1.15}, {1.0, 1.1, 0.35, 0.65}, {1.4, 1.5, 0, 0.02}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path movie = out_ / "music.mp4";
    std::vector<std::string> args = {"make", "--quiet", "--mode", "face", "--no-loop", "--keep", "0.5",
                                     "--transform", "0.5", "--music", stairs.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("-o");
    args.push_back(movie.string());
    args.insert(args.end(), photos.begin(), photos.end());
    CliRun r = cli(args);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(probe(movie).frames, 45);
    auto pcm = media::decodeAudioFile(movie);
    ASSERT_TRUE(pcm.has_value());
    for (const Heard& h : c.heard) {
      const double hz = test::peakFrequency(*pcm, h.at - 0.05, h.at + 0.05);
      EXPECT_NEAR(hz, 400.0 + 200.0 * h.step, 40.0) << "at " << h.at << " s the music should be at step " << h.step;
    }
    for (const Level& l : c.levels) {
      const double level = test::rms(*pcm, l.from, l.to) / full;
      EXPECT_GE(level, l.min) << "from " << l.from << " to " << l.to << " s";
      EXPECT_LE(level, l.max) << "from " << l.from << " to " << l.to << " s";
    }
  }
}

TEST_F(CliTest, NoLoopLandscapeAndSkippedPhotos) {
  fs::path movie = out_ / "wide.mp4";
  fs::path gif = out_ / "wide.gif";
  std::string noface = (test::dataDir() / "nofaces/bled-2608425_640.jpg").string();
  CliRun r = cli({"make", "--quiet", "--mode", "landscape", "--no-loop", "--keep", "0.4", "--transform", "0.6",
               "--gif", gif.string(), "--gif-width", "160", "-o", movie.string(), london("004_03.jpg"), noface,
               london("005_03.jpg")});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(noface + ": no face was detected; skipped"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("2 faces detected in 3 photos"), std::string::npos) << r.output;
  Probe p = probe(movie);
  EXPECT_EQ(p.width, 1920);
  EXPECT_EQ(p.height, 1080);
  EXPECT_EQ(p.frames, 42);  // 0.4 + 0.6 + 0.4 s: no morph back to the first face
  EXPECT_TRUE(p.audioCodec.empty());
  auto bytes = readWholeFile(gif);
  ASSERT_TRUE(bytes && bytes->size() > 10);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 3), "GIF");
  EXPECT_EQ((*bytes)[6] | (*bytes)[7] << 8, 160);
}

TEST_F(CliTest, Samples) {
  // Sample 1: the six sample faces, each held 0.5 s and morphed 2 s; sample 2:
  // the five faces of the sample project, held 1 s and morphed 1.5 s. Both
  // loop back to their first face.
  struct Case {
    const char* which;
    int frames;
  };
  for (Case c : {Case{"1", 6 * 75}, Case{"2", 5 * 75}}) {
    const char* which = c.which;
    fs::path movie = out_ / (std::string("sample") + which + ".mp4");
    CliRun r = cli({"sample", which, "--quiet", "-o", movie.string()});
    ASSERT_EQ(r.status, 0) << "sample " << which << ": " << r.output;
    Probe p = probe(movie);
    EXPECT_EQ(p.frames, c.frames) << which;
    EXPECT_EQ(p.audioCodec, "aac") << which;
    EXPECT_NEAR(p.audioSeconds, p.videoSeconds, 0.15) << which;
  }
}

TEST_F(CliTest, DetectPrintsSeventyFivePoints) {
  std::string missing = (out_ / "missing.jpg").string();
  CliRun r = cli({"detect", "--json", "--quiet", london("006_03.jpg"), missing});
  EXPECT_EQ(r.status, 3) << r.output;  // one photo could not be read
  auto start = r.output.find('[');
  ASSERT_NE(start, std::string::npos) << r.output;
  auto doc = nlohmann::json::parse(r.output.substr(start), nullptr, false);
  ASSERT_TRUE(doc.is_array()) << r.output;
  ASSERT_EQ(doc.size(), 2u);
  EXPECT_EQ(doc[0]["photo"], london("006_03.jpg"));
  EXPECT_EQ(doc[0]["faces"], 1);
  ASSERT_TRUE(doc[0]["points"].is_array());
  EXPECT_EQ(doc[0]["points"].size(), 75u);
  EXPECT_TRUE(doc[1]["points"].is_null());
  EXPECT_EQ(doc[1]["error"], "no such file");
}

TEST_F(CliTest, ExitStatusesAndMessages) {
  fs::path truncated = out_ / "cut.jpg";
  auto photo = readWholeFile(london("007_03.jpg"));
  ASSERT_TRUE(photo);
  ASSERT_TRUE(writeFileAtomic(truncated, std::span<const std::uint8_t>(photo->data(), photo->size() / 2)));
  fs::path text = out_ / "notes.jpg";
  ASSERT_TRUE(writeFileAtomic(text, std::string_view("not a picture")));

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"make", "--bogus", london("001_03.jpg")}, 1, "unknown option --bogus"},
      {{"make", "--gif-width", "700", london("001_03.jpg")}, 1, "--gif-width must be"},
      {{"make", "--mode", "round", london("001_03.jpg")}, 1, "--mode must be"},
      {{"make", "--music", "/nonexistent/song.mp3", london("001_03.jpg")}, 3, "no such file or built-in track"},
      {{"make", "--music-volume", "2", "--music", "A02_Landra's Dream.mp4", london("001_03.jpg")}, 1, "--music-volume must be"},
      // Keep and transform times lie in (0, 60] seconds.
      {{"make", "--keep", "0", london("001_03.jpg")}, 1,
       "--keep must be a number of seconds above 0 and at most 60, not '0'"},
      {{"make", "--keep", "-1", london("001_03.jpg")}, 1,
       "--keep must be a number of seconds above 0 and at most 60, not '-1'"},
      {{"make", "--keep", "61", london("001_03.jpg")}, 1,
       "--keep must be a number of seconds above 0 and at most 60, not '61'"},
      {{"make", "--transform", "abc", london("001_03.jpg")}, 1,
       "--transform must be a number of seconds above 0 and at most 60, not 'abc'"},
      {{"make", "--quiet", "-o", (out_ / "one.mp4").string(), london("001_03.jpg"), truncated.string(),
        text.string()},
       2, "is truncated or damaged"},
      {{"make", "-o", "/proc/no/such/folder/x.mp4", london("001_03.jpg"), london("002_03.jpg")},
       3, "does not exist"},
      {{"project", "render", "../etc"}, 3, "no saved project"},
      {{"frobnicate"}, 1, "unknown command"},
  };
  for (const Case& c : cases) {
    CliRun r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(out_ / "one.mp4"));
  CliRun notes = cli({"make", "--quiet", "-o", (out_ / "x.mp4").string(), text.string(), london("001_03.jpg")});
  EXPECT_NE(notes.output.find(text.string() + ": is not a picture Fyrnel reads"), std::string::npos) << notes.output;
}

TEST_F(CliTest, SavedProjectsAreListedAndRendered) {
  CliRun made = cli({"make", "--quiet", "--save-project", "--mode", "face", "--keep", "0.3", "--transform", "0.3",
                  "-o", (out_ / "saved.mp4").string(), london("008_03.jpg"), london("009_03.jpg")});
  ASSERT_EQ(made.status, 0) << made.output;
  CliRun list = cli({"project", "list"});
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("2 photos"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("0:01"), std::string::npos) << list.output;
  auto pos = made.output.find("Saved as project ");
  ASSERT_NE(pos, std::string::npos) << made.output;
  std::string name = made.output.substr(pos + 17, made.output.find('\n', pos) - pos - 17);
  fs::path again = out_ / "again.mp4";
  CliRun render = cli({"project", "render", name, "--quiet", "-o", again.string()});
  ASSERT_EQ(render.status, 0) << render.output;
  Probe p = probe(again);
  EXPECT_EQ(p.width, 1280);  // square, face mode
  EXPECT_EQ(p.frames, 36);
}

}  // namespace
}  // namespace fyrnel
