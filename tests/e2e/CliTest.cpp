// The command-line tool run as a user runs it; movies checked with ffprobe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliSupport.h"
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
  for (const char* which : {"1", "2"}) {
    fs::path movie = out_ / (std::string("sample") + which + ".mp4");
    CliRun r = cli({"sample", which, "--quiet", "-o", movie.string()});
    ASSERT_EQ(r.status, 0) << "sample " << which << ": " << r.output;
    Probe p = probe(movie);
    EXPECT_GT(p.frames, 30) << which;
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
