// The command line's habits: folders and @lists as photos, JSON reports,
// "-o -" refused, --version.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliSupport.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

using test::cli;
using test::CliRun;

fs::path london(const char* name) { return test::dataDir() / "faces/london" / name; }

// The JSON document the tool printed: from the first line that opens one
// (messages on standard error come before it).
nlohmann::json printedJson(const std::string& output) {
  // Looks at the first character of each line. For "warning: x\n[1]" it sees 'w', jumps past the
  // line end, sees '[' and parses from there to the end of the output. Text after the document
  // would make the parse fail, and a message line that begins with a bracket would be taken for
  // the document.
  for (std::size_t at = 0; at < output.size();) {
    if (output[at] == '{' || output[at] == '[') return nlohmann::json::parse(output.substr(at), nullptr, false);
    at = output.find('\n', at);
    if (at == std::string::npos) break;
    ++at;
  }
  // Neither an array nor an object, so the callers' is_array and is_object assertions fail just as
  // they do for a document that does not parse.
  return nlohmann::json::value_t::discarded;
}

// The folder has a fixed name and there is no TearDown: a test's files stay until the next SetUp
// clears them, so two tests of this class must not run at once in the same temporary folder.
class CliInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = paths::tempDir() / "cli-input";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  fs::path dir_;
};

TEST_F(CliInputTest, FoldersAndListsNamePhotosInOrder) {
  // A folder: its photos sorted by name; other files and subfolders left out.
  fs::path folder = dir_ / "photos";
  fs::create_directories(folder / "sub");
  // The upper-case ending must count as a photo too, and b is copied before a so that the order of
  // creation differs from the order by name.
  fs::copy_file(london("012_03.jpg"), folder / "b.JPG");
  fs::copy_file(london("011_03.jpg"), folder / "a.jpg");
  fs::copy_file(london("013_03.jpg"), folder / "sub" / "c.jpg");
  ASSERT_TRUE(writeFileAtomic(folder / "notes.txt", std::string_view("not a photo")));
  // A list: relative paths from the list's folder, comments and blank lines skipped.
  fs::path list = dir_ / "list.txt";
  // The last line ends in "\r\n". A carriage return left on the path would name a file that does
  // not exist.
  ASSERT_TRUE(writeFileAtomic(list, "# three faces\nphotos/sub/c.jpg\n\n" + london("010_03.jpg").string() + "\r\n"));

  CliRun r = cli({"detect", "--json", "--quiet", folder.string(), "@" + list.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json doc = printedJson(r.output);
  ASSERT_TRUE(doc.is_array()) << r.output;
  std::vector<std::string> photos;
  for (const auto& entry : doc) photos.push_back(entry["photo"]);
  // Arguments keep their order: first the folder's two photos, then the list's two. c.jpg appears
  // once, through the list, because the folder does not reach into sub.
  EXPECT_EQ(photos, (std::vector<std::string>{(folder / "a.jpg").string(), (folder / "b.JPG").string(),
                                              (dir_ / "photos/sub/c.jpg").string(), london("010_03.jpg").string()}));

  struct Case {
    std::string arg;
    std::string message;
  };
  fs::create_directories(dir_ / "empty");
  // Three arguments that yield no photos: an empty folder, a list that is not there, and a folder
  // given as a list.
  const Case bad[] = {
      {(dir_ / "empty").string(), (dir_ / "empty").string() + ": the folder has no photos"},
      {"@" + (dir_ / "missing.txt").string(), (dir_ / "missing.txt").string() + ": no such list file"},
      {"@" + folder.string(), "the list is not a file"},
  };
  for (const Case& c : bad) {
    CliRun failed = cli({"make", "--quiet", "-o", (dir_ / "x.mp4").string(), c.arg});
    // Bad input rather than bad usage, hence 2, although the argument itself is what is wrong.
    EXPECT_EQ(failed.status, 2) << c.arg << ": " << failed.output;
    EXPECT_TRUE(failed.says(c.message)) << failed.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.mp4"));
}

TEST_F(CliInputTest, MakeReportsWhatItWroteAsJson) {
  fs::path movie = dir_ / "m.mp4", gif = dir_ / "m.gif";
  std::string noface = (test::dataDir() / "nofaces/cardinal-2872966_640.jpg").string();
  fs::path missing = dir_ / "gone.jpg";
  CliRun r = cli({"make", "--json", "--quiet", "--keep", "0.5", "--transform", "0.5", "--no-loop", "--gif",
                  gif.string(), "--gif-width", "96", "-o", movie.string(), london("014_03.jpg").string(), noface,
                  missing.string(), london("022_03.jpg").string()});
  // Two of the four photos cannot be used, but two faces remain, which is enough for a movie.
  ASSERT_EQ(r.status, 0) << r.output;
  nlohmann::json doc = printedJson(r.output);
  ASSERT_TRUE(doc.is_object()) << r.output;
  EXPECT_EQ(doc["movie"]["path"], movie.string());
  // Compared with the file on disk, so the reported size has to be that of the finished movie.
  EXPECT_EQ(doc["movie"]["size"], fs::file_size(movie));
  // Two faces, each held 0.5 s, one morph of 0.5 s between them: 1.5 s at 30 frames a second.
  EXPECT_EQ(doc["movie"]["frames"], 45);
  EXPECT_DOUBLE_EQ(doc["movie"]["seconds"].get<double>(), 1.5);
  // No --size was given, so this is the default: 1080 wide, 1920 high.
  EXPECT_EQ(doc["movie"]["width"], 1080);
  EXPECT_EQ(doc["movie"]["height"], 1920);
  // ffprobe counts the frames in the file itself, a check that does not rest on the tool's own
  // report.
  test::Probe p = test::probe(movie);
  EXPECT_EQ(p.frames, doc["movie"]["frames"].get<int>());
  EXPECT_EQ(doc["gif"]["path"], gif.string());
  EXPECT_EQ(doc["gif"]["size"], fs::file_size(gif));
  // No --save-project was given. This also holds if the key is absent, as operator[] on a
  // non-const object then adds a null.
  EXPECT_TRUE(doc["project"].is_null());
  // The paths are pasted into JSON text, so they must hold no quote or backslash. The order of the
  // photos counts in the comparison, the order of the keys does not.
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"photo": ")" + london("014_03.jpg").string() + R"(", "used": true},
    {"photo": ")" + noface + R"(", "used": false, "reason": "no face was detected"},
    {"photo": ")" + missing.string() + R"(", "used": false, "reason": "no such file"},
    {"photo": ")" + london("022_03.jpg").string() + R"(", "used": true}])");
  EXPECT_EQ(doc["photos"], expected);
}

TEST_F(CliInputTest, ProjectListAsJson) {
  CliRun made = cli({"make", "--save-project", "--mode", "face", "--keep", "0.5", "--transform", "1.5",
                     "-o", (dir_ / "saved.mp4").string(), london("016_03.jpg").string(),
                     london("017_03.jpg").string(), london("018_03.jpg").string()});
  ASSERT_EQ(made.status, 0) << made.output;
  auto pos = made.output.find("Saved as project ");
  ASSERT_NE(pos, std::string::npos) << made.output;
  // "Saved as project " is 17 characters long, so the name starts at pos + 17 and runs to the end
  // of that line.
  std::string name = made.output.substr(pos + 17, made.output.find('\n', pos) - pos - 17);

  CliRun list = cli({"project", "list", "--json"});
  ASSERT_EQ(list.status, 0) << list.output;
  nlohmann::json doc = printedJson(list.output);
  ASSERT_TRUE(doc.is_array()) << list.output;
  const nlohmann::json* mine = nullptr;
  // Searched by name because other projects may be in the list as well. The pointer leads into
  // `doc`, which must stay unchanged while it is used.
  for (const auto& entry : doc) {
    if (entry["name"] == name) mine = &entry;
  }
  ASSERT_NE(mine, nullptr) << list.output;
  EXPECT_EQ((*mine)["photos"], 3);
  // Three faces held 0.5 s and morphed for 1.5 s, looping back: 6 s.
  EXPECT_NEAR((*mine)["seconds"].get<double>(), 6.0, 0.01);
  EXPECT_EQ((*mine)["length"], "0:06");
  EXPECT_TRUE((*mine)["lastChange"].is_string());
}

TEST_F(CliInputTest, StandardOutputIsNoMovieFile) {
  // Every option here that names a movie file: -o and --gif of make, and -o of sample.
  const std::vector<std::string> commands[] = {
      {"make", "-o", "-", london("001_03.jpg").string(), london("002_03.jpg").string()},
      {"make", "--gif", "-", london("001_03.jpg").string(), london("002_03.jpg").string()},
      {"sample", "1", "-o", "-"},
  };
  fs::path cwd = fs::current_path();
  for (const auto& args : commands) {
    CliRun r = cli(args);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(r.says("a movie cannot be written to standard output")) << r.output;
  }
  // A tool that took "-" for an ordinary name would have left a file called that in its working
  // folder.
  EXPECT_FALSE(fs::exists(cwd / "-"));
}

TEST_F(CliInputTest, VersionAndHelp) {
  CliRun version = cli({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 tests for a prefix. The line end belongs to it, so nothing may follow
  // the version on the first line.
  EXPECT_EQ(version.output.rfind(std::string("fyrnel-cli ") + FYRNEL_VERSION + "\n", 0), 0u) << version.output;
  EXPECT_TRUE(version.says("GPL-3.0-or-later")) << version.output;
  CliRun help = cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.says("@LIST")) << help.output;
}

}  // namespace
}  // namespace fyrnel
