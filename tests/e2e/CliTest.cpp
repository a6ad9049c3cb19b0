// The command-line tool run as a user runs it; movies checked with ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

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
  CliRun r = cli({"make", "--keep", "0.5", "--transform", "0.5", "--music", "A02_Landra's Dream.mp4",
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
  CliRun r = cli({"make", "--mode", "landscape", "--no-loop", "--keep", "0.4", "--transform", "0.6",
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

// The start of a Matroska file names its kind: "webm" or "matroska".
std::string matroskaKind(const fs::path& file) {
  auto bytes = readWholeFile(file);
  if (!bytes) return {};
  const std::string head(bytes->begin(), bytes->begin() + std::min<std::size_t>(bytes->size(), 64));
  return head.find("webm") != std::string::npos ? "webm" : head.find("matroska") != std::string::npos ? "matroska" : "";
}

// The same short morph in every format: two faces held 0.5 s and morphed
// 0.5 s, looping back (2 s, 60 frames at 30 fps), 480 pixels wide, with music.
TEST_F(CliTest, EveryFormatOfAShortMorph) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    const char* container;  // the MPEG-4 brand or the Matroska kind
    const char* video;
    const char* tag;  // MPEG-4 sample entry ("" in Matroska)
    const char* audio;
  };
  const Case cases[] = {
      {"plain.mp4", {}, "isom", "h264", "avc1", "aac"},
      {"hevc.mp4", {"--codec", "hevc"}, "isom", "hevc", "hvc1", "aac"},
      {"plain.mov", {}, "qt  ", "h264", "avc1", "aac"},
      {"hevc.mov", {"--codec", "hevc"}, "qt  ", "hevc", "hvc1", "aac"},
      {"plain.mkv", {}, "matroska", "h264", "", "aac"},
      {"vp9.mkv", {"--codec", "vp9"}, "matroska", "vp9", "", "aac"},
      {"web.webm", {}, "webm", "vp9", "", "opus"},
      {"named", {"--format", "webm"}, "webm", "vp9", "", "opus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path movie = out_ / c.name;
    std::vector<std::string> args = {"make", "--quiet", "--keep", "0.5", "--transform", "0.5", "--size", "480",
                                     "--music", "A02_Landra's Dream.mp4", "-o", movie.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(london("001_03.jpg"));
    args.push_back(london("002_03.jpg"));
    CliRun r = cli(args);
    ASSERT_EQ(r.status, 0) << r.output;
    Probe p = probe(movie);
    if (std::string(c.tag).empty()) {
      EXPECT_EQ(p.container, "matroska,webm");
      EXPECT_EQ(matroskaKind(movie), c.container);
    } else {
      EXPECT_EQ(p.brand, c.container);
      EXPECT_EQ(p.videoTag, c.tag);
    }
    EXPECT_EQ(p.videoCodec, c.video);
    EXPECT_EQ(p.width, 480);
    EXPECT_EQ(p.height, 854);
    EXPECT_DOUBLE_EQ(p.fps, 30.0);
    EXPECT_EQ(p.frames, 60);
    EXPECT_NEAR(p.videoSeconds, 2.0, 1.0 / 30);
    EXPECT_EQ(p.audioCodec, c.audio);
    EXPECT_NEAR(p.audioSeconds, p.videoSeconds, 1.0 / 30);
  }
  // Only the movies are left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out_)) ++entries;
  EXPECT_EQ(entries, static_cast<int>(std::size(cases)));
}

TEST_F(CliTest, PicturesAndGifAsTheOutput) {
  const fs::path frames = out_ / "frames";
  fs::create_directories(frames);
  const std::vector<std::string> morph = {"--quiet", "--keep", "0.5", "--transform", "0.5", "--size", "480",
                                          london("001_03.jpg"), london("002_03.jpg")};
  std::vector<std::string> args = {"make", "-o", (frames / "m%03d.png").string()};
  args.insert(args.end(), morph.begin(), morph.end());
  CliRun r = cli(args);
  ASSERT_EQ(r.status, 0) << r.output;
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(frames)) {
    ++pictures;
    EXPECT_EQ(e.path().extension(), ".png") << e.path();
  }
  EXPECT_EQ(pictures, 60);  // one per frame, numbered from 1
  for (const char* name : {"m001.png", "m030.png", "m060.png"}) {
    Image picture = Image::fromFile(frames / name);
    ASSERT_TRUE(picture) << name;
    EXPECT_EQ(picture.width(), 480);
    EXPECT_EQ(picture.height(), 854);
  }
  EXPECT_FALSE(fs::exists(frames / "m061.png"));
  EXPECT_FALSE(fs::exists(frames / "m000.png"));
  // Held frames show the faces (not black): the first frame has some brightness.
  EXPECT_GT(cv::mean(Image::fromFile(frames / "m001.png").pixels())[1], 30.0);

  const fs::path gif = out_ / "morph.gif";
  args = {"make", "-o", gif.string()};
  args.insert(args.end(), morph.begin(), morph.end());
  r = cli(args);
  ASSERT_EQ(r.status, 0) << r.output;
  auto bytes = readWholeFile(gif);
  ASSERT_TRUE(bytes && bytes->size() > 10);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 3), "GIF");
  EXPECT_EQ((*bytes)[6] | (*bytes)[7] << 8, 200);
  // Nothing but the GIF beside the frames' folder: no movie.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out_)) ++entries;
  EXPECT_EQ(entries, 2);
}

// Size and frame rate: the timeline stays in seconds.
TEST_F(CliTest, SizeAndFrameRate) {
  struct Case {
    std::vector<std::string> options;
    int width, height, fps, frames;
  };
  const Case cases[] = {
      {{"--size", "720"}, 720, 1280, 30, 60},
      {{"--size", "480", "--fps", "60"}, 480, 854, 60, 120},
      {{"--size", "480", "--fps", "24"}, 480, 854, 24, 48},
      {{"--size", "480", "--fps", "25", "--ease", "smooth", "--quality", "30", "--preset", "ultrafast"}, 480, 854, 25, 50},
      {{"--mode", "landscape", "--size", "640x360"}, 640, 360, 30, 60},
      {{"--mode", "face", "--size", "480", "--fps", "50", "--codec", "hevc"}, 480, 480, 50, 100},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path movie = out_ / ("m" + std::to_string(n++) + ".mp4");
    std::vector<std::string> args = {"make", "--quiet", "--keep", "0.5", "--transform", "0.5", "-o", movie.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(london("003_03.jpg"));
    args.push_back(london("004_03.jpg"));
    CliRun r = cli(args);
    ASSERT_EQ(r.status, 0) << c.options[1] << ": " << r.output;
    Probe p = probe(movie);
    EXPECT_EQ(p.width, c.width) << c.options[1];
    EXPECT_EQ(p.height, c.height) << c.options[1];
    EXPECT_DOUBLE_EQ(p.fps, c.fps) << c.options[1];
    EXPECT_EQ(p.frames, c.frames) << c.options[1];
    EXPECT_NEAR(p.videoSeconds, 2.0, 1.0 / c.fps) << c.options[1];
  }
}

TEST_F(CliTest, AverageFaceOfPhotos) {
  const fs::path avg = out_ / "avg.jpg";
  CliRun r = cli({"average", "--weights", "1,1,2", "-o", avg.string(), london("001_03.jpg"),
                  london("002_03.jpg"), london("003_03.jpg")});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("Wrote the average of 3 faces")) << r.output;
  // The average is a face Fyrnel finds again.
  CliRun d = cli({"detect", "--json", "--quiet", avg.string()});
  ASSERT_EQ(d.status, 0) << d.output;
  auto doc = nlohmann::json::parse(d.output.substr(d.output.find('[')), nullptr, false);
  ASSERT_TRUE(doc.is_array()) << d.output;
  EXPECT_EQ(doc[0]["faces"], 1);
  // A photo without a face is left out of an unweighted average, and fails a weighted one.
  const std::string noface = (test::dataDir() / "nofaces/bled-2608425_640.jpg").string();
  r = cli({"average", "--quiet", "-o", (out_ / "two.png").string(), london("001_03.jpg"), noface, london("002_03.jpg")});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says(noface + ": no face was detected; skipped")) << r.output;
  EXPECT_TRUE(Image::fromFile(out_ / "two.png"));
  r = cli({"average", "--quiet", "--weights", "1,1", "-o", (out_ / "w.png").string(), london("001_03.jpg"), noface});
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_FALSE(fs::exists(out_ / "w.png"));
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
  EXPECT_EQ(r.status, 2) << r.output;  // one photo could not be read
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
      {{"make", "--music", "/nonexistent/song.mp3", london("001_03.jpg")}, 2, "no such file or built-in track"},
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
      {{"project", "render", "../etc"}, 2, "no saved project"},
      {{"frobnicate"}, 1, "unknown command"},
      // Output formats: an unknown name is refused with the list of known ones.
      {{"make", "-o", (out_ / "x.avi").string(), london("001_03.jpg")}, 1,
       "x.avi: fyrnel-cli cannot tell the format from this name; give a name ending in .mp4, .m4v, .webm, .mkv, "
       ".mov, .gif, or a picture sequence such as frames/%05d.png"},
      {{"make", "-o", (out_ / "still.png").string(), london("001_03.jpg")}, 1, "cannot tell the format"},
      {{"make", "--format", "png", "-o", (out_ / "still.png").string(), london("001_03.jpg")}, 1,
       "pictures need a frame number in the name"},
      {{"make", "--format", "webm", "-o", (out_ / "x.mp4").string(), london("001_03.jpg")}, 1,
       "the name does not fit --format webm; give a name ending in .webm"},
      {{"make", "--format", "avi", london("001_03.jpg")}, 1, "--format must be mp4, mov, mkv, webm, gif or png"},
      {{"make", "--codec", "vp9", "-o", (out_ / "x.mp4").string(), london("001_03.jpg")}, 1,
       "--codec vp9 cannot go into mp4"},
      {{"make", "--codec", "hevc", "-o", (out_ / "x.webm").string(), london("001_03.jpg")}, 1,
       "--codec hevc cannot go into webm"},
      {{"make", "--codec", "av1", london("001_03.jpg")}, 1, "--codec must be h264, hevc or vp9"},
      {{"make", "--gif", (out_ / "y.gif").string(), "-o", (out_ / "x.gif").string(), london("001_03.jpg")}, 1,
       "-o is a GIF already"},
      {{"make", "--size", "700", london("001_03.jpg")}, 1, "--size must be 480, 720, 1080, 1440, 2160 or WxH"},
      {{"make", "--size", "721x1280", london("001_03.jpg")}, 1, "--size WxH needs even numbers"},
      {{"make", "--quiet", "--size", "700x700", "-o", (out_ / "x.mp4").string(), london("001_03.jpg"),
        london("002_03.jpg")},
       1, "--size 700x700 does not have the shape of the screen mode (9:16, for example 720x1280)"},
      {{"make", "--fps", "45", london("001_03.jpg")}, 1, "--fps must be 24, 25, 30, 50 or 60, not '45'"},
      {{"make", "--quality", "52", london("001_03.jpg")}, 1,
       "--quality for h264 must be a whole number from 0 (best) to 51, not '52'"},
      {{"make", "--quality", "64", "-o", (out_ / "x.webm").string(), london("001_03.jpg")}, 1,
       "--quality for vp9 must be a whole number from 0 (best) to 63"},
      {{"make", "--preset", "warp", london("001_03.jpg")}, 1, "--preset must be one of ultrafast"},
      {{"make", "--ease", "bouncy", london("001_03.jpg")}, 1, "--ease must be linear or smooth, not 'bouncy'"},
      {{"average", london("001_03.jpg")}, 1, "average needs -o FILE"},
      {{"average", "-o", (out_ / "avg.gif").string(), london("001_03.jpg")}, 1, "ending in .jpg, .jpeg or .png"},
      {{"average", "--weights", "1,2", "-o", (out_ / "avg.jpg").string(), london("001_03.jpg")}, 1,
       "--weights gives 2 weights for 1 photos"},
      {{"average", "--weights", "1,x", "-o", (out_ / "avg.jpg").string(), london("001_03.jpg"),
        london("002_03.jpg")},
       1, "--weights must be numbers of at least 0"},
      {{"average", "--weights", "0,0", "-o", (out_ / "avg.jpg").string(), london("001_03.jpg"),
        london("002_03.jpg")},
       3, "the weights add up to 0"},
  };
  for (const Case& c : cases) {
    CliRun r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(out_ / "one.mp4"));
  for (const char* name : {"x.mp4", "x.webm", "x.gif", "x.avi", "avg.jpg", "avg.gif"}) EXPECT_FALSE(fs::exists(out_ / name)) << name;
  CliRun notes = cli({"make", "--quiet", "-o", (out_ / "x.mp4").string(), text.string(), london("001_03.jpg")});
  EXPECT_NE(notes.output.find(text.string() + ": is not a picture Fyrnel reads"), std::string::npos) << notes.output;
}

TEST_F(CliTest, SavedProjectsAreListedAndRendered) {
  CliRun made = cli({"make", "--save-project", "--mode", "face", "--keep", "0.3", "--transform", "0.3",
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


// --size is checked against the screen mode with the other options, before
// any photo is looked at: a photo that does not exist (or a long list to
// detect) does not come first.
TEST_F(CliTest, SizeOfTheWrongShapeIsRefusedBeforeAnyWork) {
  const std::string missing = (out_ / "no-such-photo.jpg").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string notSaid;  // what the work would have said first
  };
  const Case cases[] = {
      {{"make", "--size", "700x700", missing, london("001_03.jpg")},
       "--size 700x700 does not have the shape of the screen mode (9:16, for example 720x1280)", missing},
      {{"make", "--mode", "landscape", "--size", "720x1280", london("001_03.jpg"), missing},
       "--size 720x1280 does not have the shape of the screen mode (16:9, for example 1280x720)", missing},
      {{"make", "--mode", "headshot", "--size", "1280x720", (test::dataDir() / "faces/london").string()},
       "--size 1280x720 does not have the shape of the screen mode (square, for example 720x720)", "Detecting"},
      {{"sample", "1", "--size", "1280x720", "-o", (out_ / "s.mp4").string()},
       "--size 1280x720 does not have the shape of the screen mode (9:16, for example 720x1280)", "Sample 1:"},
  };
  for (const Case& c : cases) {
    CliRun r = cli(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1] << ": " << r.output;
    EXPECT_NE(r.output.find("fyrnel-cli: " + c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(c.notSaid), std::string::npos) << r.output;
  }
  EXPECT_TRUE(fs::is_empty(out_));
}

// Pictures go only into a folder of their own: a folder holding anything is
// refused before the work and keeps what it holds; an empty folder or a new
// one (made in place) takes the frames.
TEST_F(CliTest, PicturesGoOnlyIntoAnEmptyOrNewFolder) {
  const std::vector<std::string> morph = {"--quiet", "--keep", "0.5", "--transform", "0.5", "--size", "480",
                                          "--no-loop", london("005_03.jpg"), london("006_03.jpg")};
  auto make = [&](const fs::path& pattern) {
    std::vector<std::string> args = {"make", "-o", pattern.string()};
    args.insert(args.end(), morph.begin(), morph.end());
    return cli(args);
  };
  auto entries = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };

  // An earlier run's frame, and a hidden file: either makes the folder taken.
  for (const char* present : {"00001.png", ".notes"}) {
    const fs::path used = out_ / ("used" + std::string(present));
    fs::create_directories(used);
    ASSERT_TRUE(writeFileAtomic(used / present, std::string_view("kept")));
    CliRun r = make(used / "%05d.png");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("the folder " + used.string() + " is not empty; pictures go only into an empty or new folder"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(entries(used), std::vector<std::string>{present});
    EXPECT_EQ(readWholeFile(used / present), Bytes({'k', 'e', 'p', 't'}));
  }

  // Empty, and new: 45 frames each (0.5 + 0.5 + 0.5 s at 30 per second).
  const fs::path empty = out_ / "empty";
  fs::create_directories(empty);
  for (const fs::path& folder : {empty, out_ / "new"}) {
    CliRun r = make(folder / "f%02d.png");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> names = entries(folder);
    ASSERT_EQ(names.size(), 45u) << folder;
    EXPECT_EQ(names.front(), "f01.png");
    EXPECT_EQ(names.back(), "f45.png");
  }
  // A new folder needs a folder to be made in.
  CliRun r = make(out_ / "no" / "such" / "%05d.png");
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("does not exist"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(out_ / "no"));
}

// A face's picture file that goes during the run, once both faces are made:
// the render stops with the file named, nothing is written and the run's
// folder goes.
TEST_F(CliTest, APictureThatVanishesDuringTheRunFailsTheRender) {
  const fs::path movie = out_ / "vanish.mp4";
  // The second face is first read when the first one has been held for a
  // minute of the movie.
  CliRun r{};
  std::thread run([&] {
    r = cli({"make", "--quiet", "--keep", "60", "--transform", "1", "--size", "480", "--fps", "24", "-o",
             movie.string(), london("010_03.jpg"), london("011_03.jpg")});
  });
  // The run's folder: the other one in the temporary root, once it holds the
  // crops of both faces (each kept in a picture file of its own).
  const fs::path own = paths::tempDir();
  fs::path folder;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (folder.empty() && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(paths::tempRoot(), ec)) {
      if (e.path() == own) continue;
      int crops = 0;
      for (const auto& f : fs::directory_iterator(e.path(), ec)) {
        crops += f.path().filename().string().rfind("picture-", 0) == 0 ? 1 : 0;
      }
      if (crops >= 2) folder = e.path();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<fs::path> removed;
  if (!folder.empty()) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".jpg" || ext == ".png") removed.push_back(e.path());
    }
    for (const fs::path& file : removed) fs::remove(file, ec);
  }
  run.join();
  ASSERT_FALSE(folder.empty()) << "the faces were never made: " << r.output;
  ASSERT_FALSE(removed.empty());
  EXPECT_EQ(r.status, 3) << r.output;
  bool named = false;
  for (const fs::path& file : removed) {
    named = named || r.output.find(file.string() + ": the picture cannot be read (No such file or directory)") !=
                         std::string::npos;
  }
  EXPECT_TRUE(named) << r.output;
  EXPECT_EQ(r.output.find("Wrote"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(movie));
  EXPECT_FALSE(fs::exists(folder)) << "the run's work files are left";
}

}  // namespace
}  // namespace fyrnel
