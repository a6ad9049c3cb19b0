// Hostile input made at test time and fed to fyrnel-cli, which runs in a
// sandbox of its own (home, XDG folders, TMPDIR, working folder, with a
// preferences file full of nonsense), and to the core. Every case ends with
// its described result or a clear message and the documented exit status
// (0 ok, 1 usage, 2 too few faces, 3 failure), and no run changes a file
// outside the documents folder, the temporary folder and the output folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "CliSupport.h"
#include "HostileFiles.h"
#include "detect/LandmarkDetector.h"
#include "face/FaceFixtures.h"
#include "face/FaceItem.h"
#include "platform/Image.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;
using test::CliRun;
using test::CliSandbox;

// A London portrait made small, so detection in every run stays quick.
cv::Mat portrait(const char* name) {
  Image photo = Image::fromFile(test::dataDir() / "faces/london" / name);
  // The clone has pixels of its own, so the result does not depend on the local Image, which ends
  // with this function.
  return photo.limitSize(480).pixels().clone();
}

// One sandbox serves a whole suite, so files a test leaves in in(), out() or the documents folder
// are still there for the next one. Tests start the tool through run(), which adds the checks that
// hold for every case.
class BadInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // FYRNEL_HOME must be set in the environment, as the path is built straight from what getenv
    // returns.
    box_ = new CliSandbox(fs::path(std::getenv("FYRNEL_HOME")) / "sandbox");
    // Settings the tool must survive (and never rewrite).
    fs::create_directories(box_->preferences().parent_path());
    // The values mix text where a number may be read, negative numbers and one far beyond the
    // range of an int. They are in place for every run of the suite, so each test also covers a
    // start with bad settings.
    writeFileAtomic(box_->preferences(), std::string_view(R"({"keeptime": "nan", "transtime": -4,
        "screenmode": 1e300, "repeatmode": "x", "facemode": -7, "other": [1, 2]})"));
    // Files no input may reach: a stored face where "../../x" from the
    // documents folder would lead, and a song outside the library.
    test::writeStoredFace(box_->dataHome(), "x", test::syntheticFace(100, 100, 250), 1.0f, portrait("003_03.jpg"));
    // Three seconds of a real tone in AAC. It has to be playable: when the music tests see it
    // refused, the reason can then only be where it lies, and one of them later plays a copy of it
    // from the music folder.
    ASSERT_TRUE(runProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a",
                            "aac", (box_->canary() / "song.m4a").string()})
                    .succeeded());
    test::writeBytes(box_->canary() / "notes.txt", Bytes{'k', 'e', 'e', 'p'});
  }
  // The derived fixture shares this static pointer and sets it anew for its own suite, so it is
  // cleared once the sandbox is gone.
  static void TearDownTestSuite() {
    delete box_;
    box_ = nullptr;
  }

  // Runs the tool and checks that nothing outside its folders changed.
  CliRun run(const std::vector<std::string>& args) {
    // The two snapshots enclose just this one run, so files the test itself writes between runs
    // are not taken for changes made by the tool.
    const auto before = box_->snapshot();
    CliRun r = box_->run(args);
    const auto changed = box_->changedOutside(before, box_->snapshot());
    // Both checks here are non-fatal: gtest's fatal ones only work in functions returning void,
    // and the caller still needs the result for its own messages.
    EXPECT_TRUE(changed.empty()) << "written outside the tool's folders: " << ::testing::PrintToString(changed)
                                 << "\n" << r.output;
    // A refusal has to be an orderly exit. A run ended by a signal, such as a crash, fails here
    // whatever status the test goes on to compare.
    EXPECT_EQ(r.signal, 0) << r.output;
    return r;
  }

  static CliSandbox* box_;
};

CliSandbox* BadInputTest::box_ = nullptr;

// What a picture must give: a clear message, a face, or no face (and the
// two where a damaged picture may still decode into something).
enum class Expect { Message, Face, NoFace, NoFaceOrDamaged };

// The file name is used under in() and to pick single cases out again. The message is the full
// text of the report's error field, not a part of it, so a change of wording in the tool has to be
// made here too.
struct PictureCase {
  const char* file;
  Expect expect;
  const char* message;  // for Message (and NoFaceOrDamaged)
  Bytes bytes;
};

// Nearly all the pictures are made from one portrait whose face is found when it is whole, so a
// case that fails to give a face does so because of the damage done to it. The list comes out the
// same at every call, which lets a second test write the same files again.
std::vector<PictureCase> hostilePictures() {
  const cv::Mat face = portrait("001_03.jpg");
  const Bytes jpg = test::encoded(face, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 90});
  const Bytes png = test::encoded(face, ".png");
  cv::Mat grey, deep;
  cv::cvtColor(face, grey, cv::COLOR_BGR2GRAY);
  // The factor 257 spreads 8-bit values over the full 16-bit range: 255 * 257 = 65535, and 0 stays
  // 0.
  face.convertTo(deep, CV_16UC3, 257.0);
  const std::string text = "Dear diary, this is not a picture.\n";
  const Bytes bmp = test::encoded(face, ".bmp");
  const Bytes ppm = test::encoded(face, ".ppm");
  // The header claims 30000 * 30000 * 3 bytes, 2.7 GB, but only 256 follow. The expected message
  // is the one about size, not the one about truncation, so the claimed size has to be judged
  // before the pixel data is looked for.
  const std::string hugePpm = "P6\n30000 30000\n255\n" + std::string(256, '\x7f');
  // A GIF cut inside its first frame's descriptor; a JPEG XL codestream
  // whose header is noise.
  const Bytes cutGif = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 16};
  Bytes noiseJxl = {0xFF, 0x0A};
  // The cast keeps the low 8 bits, for example 7 * 37 + 11 = 270 becomes 14. This gives the same
  // noise in every run, so a failure can be repeated.
  for (int i = 0; i < 64; ++i) noiseJxl.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  // A RIFF/WebP header over a body that is not WebP (libwebp refuses its
  // frame) but carries DICOM's mark at byte 128, where a reader that sniffs
  // the content would hand it to the DICOM decoder.
  Bytes foreign(297, 0);
  // The sizes in the header fit the 297 bytes of the file: 0x121 = 289 is all but the first 8, and
  // 0x115 = 277 is all but these 20. The picture is therefore refused for its content and not for
  // being cut short.
  std::memcpy(foreign.data(), "RIFF\x21\x01\0\0WEBPVP8 \x15\x01\0\0", 20);
  const std::uint8_t frame[] = {0x01, 0x02, 0x00, 0x9d, 0x01, 0x2a, 16, 0, 16, 0};
  std::memcpy(foreign.data() + 20, frame, sizeof frame);
  std::memcpy(foreign.data() + 128, "DICM", 4);
  return {
      {"foreign.webp", Expect::Message, "cannot be decoded (damaged picture)", foreign},
      {"face.bmp", Expect::Face, nullptr, bmp},
      {"face.ppm", Expect::Face, nullptr, ppm},
      {"face.pgm", Expect::Face, nullptr, test::encoded(grey, ".pgm")},
      {"truncated.bmp", Expect::Message, "is truncated or damaged", Bytes(bmp.begin(), bmp.end() - 500)},
      {"truncated.ppm", Expect::Message, "is truncated or damaged", Bytes(ppm.begin(), ppm.begin() + ppm.size() / 2)},
      {"truncated.gif", Expect::Message, "is truncated or damaged", cutGif},
      {"noise.jxl", Expect::Message, "is truncated or damaged", noiseJxl},
      {"huge.ppm", Expect::Message, "is too large (30000 x 30000 pixels)", Bytes(hugePpm.begin(), hugePpm.end())},
      {"zero.jpg", Expect::Message, "is empty", {}},
      {"truncated.jpg", Expect::Message, "is truncated or damaged", Bytes(jpg.begin(), jpg.begin() + jpg.size() / 2)},
      {"truncated.png", Expect::Message, "is truncated or damaged", Bytes(png.begin(), png.end() - 20)},
      {"scrambled.jpg", Expect::NoFaceOrDamaged, "cannot be decoded (damaged picture)", test::withScrambledScan(jpg)},
      {"badtable.jpg", Expect::Message, "cannot be decoded (damaged picture)", test::withBrokenHuffmanTable(jpg)},
      {"damaged.png", Expect::Message, "cannot be decoded (damaged picture)", test::withDamagedImageData(png)},
      {"huge.jpg", Expect::Message, "is too large (30000 x 30000 pixels)", test::withClaimedSize(jpg, 30000, 30000)},
      {"notes.jpg", Expect::Message, "is not a picture Fyrnel reads (JPEG, PNG, HEIC, AVIF, WebP, TIFF, JPEG XL, BMP, GIF, PGM or PPM)", Bytes(text.begin(), text.end())},
      {"cmyk.jpg", Expect::Face, nullptr, test::cmykJpeg(face)},
      {"deep16.png", Expect::Face, nullptr, test::encoded(deep, ".png")},
      {"grey.png", Expect::Face, nullptr, test::encoded(grey, ".png")},
      {"grey.jpg", Expect::Face, nullptr, test::encoded(grey, ".jpg")},
      {"dot.png", Expect::NoFace, nullptr, test::encoded(cv::Mat(1, 1, CV_8UC3, cv::Scalar(9, 9, 9)), ".png")},
      {"strip.jpg", Expect::NoFace, nullptr, test::encoded(cv::Mat(3, 4000, CV_8UC3, cv::Scalar(80, 120, 160)), ".jpg")},
  };
}

TEST_F(BadInputTest, EachHostilePictureGetsAClearMessageOrItsFace) {
  const auto cases = hostilePictures();
  std::vector<std::string> args = {"detect", "--json", "--quiet"};
  for (const PictureCase& c : cases) {
    // Files and arguments are added in the order of the cases, which the loop over the report
    // relies on when it pairs entry i with case i.
    test::writeBytes(box_->in() / c.file, c.bytes);
    args.push_back((box_->in() / c.file).string());
  }
  CliRun r = run(args);
  EXPECT_EQ(r.status, 2) << "some photos cannot be read: " << r.output;
  // The output also holds the messages about single photos. Looking for a bracket followed by a
  // line break finds the start of the report even if a message contains a bracket.
  const auto start = r.output.find("[\n");
  ASSERT_NE(start, std::string::npos) << r.output;
  // With exceptions turned off, bad JSON gives a discarded value. It is not an array, so the next
  // check fails and prints the output instead of the test ending in an exception.
  auto doc = nlohmann::json::parse(r.output.substr(start, r.output.rfind(']') - start + 1), nullptr, false);
  // The size is checked fatally because the loop indexes the report by case number: a refused
  // photo must have an entry too, or every later one would be compared with the wrong case.
  ASSERT_TRUE(doc.is_array() && doc.size() == cases.size()) << r.output;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const PictureCase& c = cases[i];
    const auto& entry = doc[i];
    SCOPED_TRACE(c.file);
    const std::string path = (box_->in() / c.file).string();
    const bool hasError = entry.contains("error");
    switch (c.expect) {
      case Expect::Message:
        // Fatal, since reading a key that a const JSON value lacks is undefined in nlohmann::json
        // and the next line reads this one.
        ASSERT_TRUE(hasError) << entry.dump();
        EXPECT_EQ(entry["error"], c.message);
        // The reason has to appear twice, in the report and as a message after the photo's path,
        // and neither --json nor --quiet may drop the message.
        EXPECT_TRUE(r.says(path + ": " + c.message)) << r.output;
        break;
      case Expect::Face:
        EXPECT_FALSE(hasError) << entry.dump();
        EXPECT_EQ(entry["faces"], 1);
        EXPECT_TRUE(entry["points"].is_array() && entry["points"].size() == 75u) << entry.dump();
        break;
      case Expect::NoFace:
        EXPECT_FALSE(hasError) << entry.dump();
        // A picture without a face is no error: its entry has points set to null and no error
        // field.
        EXPECT_TRUE(entry["points"].is_null()) << entry.dump();
        break;
      case Expect::NoFaceOrDamaged:
        // Whether the scrambled scan decodes is left open, but no face may be reported in either
        // case. If the tool does refuse the picture, its message is checked as well.
        EXPECT_TRUE(entry["points"].is_null()) << entry.dump();
        if (hasError) {
          EXPECT_EQ(entry["error"], c.message);
        }
        break;
    }
  }
  // Pictures that only lack a face are not failures of the run.
  CliRun nothing = run({"detect", "--quiet", (box_->in() / "dot.png").string()});
  // The 2 stands for too few faces here, as the picture itself can be read; a failure of the run
  // would be 3.
  EXPECT_EQ(nothing.status, 2) << nothing.output;
}

TEST_F(BadInputTest, MakeSkipsWhatItCannotReadAndMorphsTheRest) {
  // Writes the files again rather than counting on the detect test, so this test also works when
  // run alone.
  for (const PictureCase& c : hostilePictures()) test::writeBytes(box_->in() / c.file, c.bytes);
  const fs::path movie = box_->out() / "mixed.mp4";
  std::vector<std::string> args = {"make", "--mode", "headshot", "--keep", "0.1", "--transform", "0.1",
                                   "--no-loop", "-o", movie.string()};
  // Three of the seven give a face (cmyk.jpg, deep16.png and grey.png) and four are refused. Good
  // and bad ones alternate, so a refused photo comes before, between and after usable ones.
  for (const char* f : {"zero.jpg", "cmyk.jpg", "huge.jpg", "deep16.png", "notes.jpg", "grey.png", "truncated.png"}) {
    args.push_back((box_->in() / f).string());
  }
  CliRun r = run(args);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("3 faces detected in 7 photos")) << r.output;
  for (const char* f : {"zero.jpg", "huge.jpg", "notes.jpg", "truncated.png"}) {
    // Only the path and the colon are looked for, as the wording of each reason is checked by the
    // detect test above.
    EXPECT_TRUE(r.says((box_->in() / f).string() + ": ")) << f << ": " << r.output;
  }
  test::Probe p = test::probe(movie);
  EXPECT_EQ(p.width, 1280);
  // Three holds and two morphs of 0.1 s make 0.5 s, so 15 frames mean 30 a second: 3 * 3 held and
  // 2 * 3 morphing. A loop back to the first face would add 3 more.
  EXPECT_EQ(p.frames, 15);  // 0.1 s held and 0.1 s morphing, three faces, no loop back

  // Nothing readable at all: too few faces, and no movie.
  const fs::path none = box_->out() / "none.mp4";
  // One photo is refused and the other is readable but has no face, so both ways of losing a photo
  // are covered.
  CliRun two = run({"make", "--quiet", "-o", none.string(), (box_->in() / "zero.jpg").string(),
                    (box_->in() / "dot.png").string()});
  EXPECT_EQ(two.status, 2) << two.output;
  EXPECT_TRUE(two.says("at least two faces are needed")) << two.output;
  EXPECT_FALSE(fs::exists(none));
}

TEST_F(BadInputTest, NamesThatAreNotUtf8AreReplacedInJson) {
  // Linux names are bytes: 0xFF 0xFE is no UTF-8. The JSON reports write
  // each such byte as U+FFFD and stay valid JSON.
  const std::string bad = "\xff\xfe";
  const std::string replaced = "\xef\xbf\xbd\xef\xbf\xbd";
  const cv::Mat face = portrait("001_03.jpg");
  const fs::path a = box_->in() / (bad + "a.jpg"), b = box_->in() / "b.jpg";
  test::writeBytes(a, test::encoded(face, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 90}));
  test::writeBytes(b, test::encoded(portrait("002_03.jpg"), ".jpg", {cv::IMWRITE_JPEG_QUALITY, 90}));
  // Cuts out the text from the first opening to the last closing character, so no message before
  // the report may contain the opening one. If there is no report the result is a null value,
  // which fails the caller's check of its type.
  auto report = [](const CliRun& r, char open, char close) {
    const auto start = r.output.find(open);
    return start == std::string::npos ? nlohmann::json()
                                      : nlohmann::json::parse(r.output.substr(start, r.output.rfind(close) - start + 1),
                                                              nullptr, false);
  };

  CliRun detect = run({"detect", "--json", "--quiet", a.string(), (box_->in() / (bad + "missing.jpg")).string()});
  EXPECT_EQ(detect.status, 2) << detect.output;  // the missing photo: an input error
  const auto found = report(detect, '[', ']');
  // A photo that does not exist still gets its entry, so the report keeps one entry for each
  // argument, in the order given.
  ASSERT_TRUE(found.is_array() && found.size() == 2) << detect.output;
  EXPECT_EQ(found[0]["photo"], (box_->in() / (replaced + "a.jpg")).string());
  EXPECT_TRUE(found[0]["points"].is_array());

  const fs::path movie = box_->out() / (bad + ".mp4");
  CliRun made = run({"make", "--json", "--quiet", "--mode", "headshot", "--keep", "0.1", "--transform", "0.1",
                     "--no-loop", "-o", movie.string(), a.string(), b.string()});
  ASSERT_EQ(made.status, 0) << made.output;
  const auto written = report(made, '{', '}');
  ASSERT_TRUE(written.is_object()) << made.output;
  // The path in the report is only for reading: with its bytes replaced it no longer names the
  // movie, which is why the next check uses the real path.
  EXPECT_EQ(written["movie"]["path"], (box_->out() / (replaced + ".mp4")).string()) << written.dump();
  EXPECT_TRUE(fs::exists(movie));  // under its real name
}

TEST_F(BadInputTest, AllEightExifOrientationsGiveTheUprightFace) {
  const cv::Mat upright = portrait("004_03.jpg");
  std::vector<std::string> args = {"detect", "--json", "--quiet"};
  for (int o = 1; o <= 8; ++o) {
    const fs::path file = box_->in() / ("turned" + std::to_string(o) + ".jpg");
    // The pixels are first stored turned or mirrored for orientation o, then tagged with o, so a
    // reader that follows the tag gets the upright portrait back. One that ignores it would see
    // the face lying on its side, upside down or mirrored for 2 to 8.
    test::writeBytes(file, test::jpegWithOrientation(test::storedForOrientation(upright, o), o));
    args.push_back(file.string());
  }
  CliRun r = run(args);
  ASSERT_EQ(r.status, 0) << r.output;
  // Unlike in the first test, the text is parsed from the bracket to the end of the output, so
  // anything printed after the report makes the parse fail.
  auto doc = nlohmann::json::parse(r.output.substr(r.output.find("[\n")), nullptr, false);
  ASSERT_TRUE(doc.is_array() && doc.size() == 8u) << r.output;
  // Orientation 1 means the pixels are stored upright, so its points serve as the measure for the
  // other seven.
  const auto& reference = doc[0]["points"];
  ASSERT_TRUE(reference.is_array()) << r.output;
  for (int o = 2; o <= 8; ++o) {
    const auto& points = doc[o - 1]["points"];
    ASSERT_TRUE(points.is_array()) << "orientation " << o;
    double worst = 0;
    for (std::size_t k = 0; k < 68; ++k) {
      // The largest distance counts, not the mean. With a mirrored face the left and right points
      // change places, and a mean could hide a few points that are far off.
      worst = std::max(worst, std::hypot(points[k][0].get<double>() - reference[k][0].get<double>(),
                                         points[k][1].get<double>() - reference[k][1].get<double>()));
    }
    // The same face in the same place, up to JPEG noise in another pixel order.
    EXPECT_LT(worst, 6.0) << "orientation " << o;
  }
}

TEST_F(BadInputTest, FifosOutputsOnInputsAndForeignContainersAreRefusedByName) {
  const fs::path a = box_->in() / "p1.jpg", b = box_->in() / "p2.jpg", fifo = box_->in() / "fifo.jpg";
  test::writeBytes(a, test::encoded(portrait("008_03.jpg"), ".jpg"));
  test::writeBytes(b, test::encoded(portrait("009_03.jpg"), ".jpg"));
  // A FIFO left by an earlier run would make mkfifo fail, as it does not replace an existing file.
  fs::remove(fifo);
  // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the run.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The contents before any run, compared again after every case, because two of the cases name
  // one of these photos as an output.
  const auto photoA = readWholeFile(a), photoB = readWholeFile(b);
  const std::string notRegular = ": is not a regular file (a FIFO, device or socket)";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;
    fs::path absent;  // an output that must not appear
  };
  // The statuses follow the kind of trouble: 2 when the FIFO leaves no photo to work on, 0 when
  // two good photos remain beside it, 3 when an output would overwrite an input, and 1 for a name
  // whose format cannot be told.
  const Case cases[] = {
      {"a FIFO as the only photo", {"detect", "--quiet", fifo.string()}, 2, fifo.string() + notRegular, {}},
      {"a FIFO among photos",
       {"make", "--quiet", "--keep", "0.1", "--transform", "0.1", "-o", (box_->out() / "fifo.mp4").string(),
        fifo.string(), a.string(), b.string()},
       0,
       fifo.string() + notRegular + "; skipped",
       {}},
      {"-o names an input", {"make", "--quiet", "-o", a.string(), a.string(), b.string()}, 3,
       a.string() + ": is one of the inputs", {}},
      {"--gif names an input",
       {"make", "--quiet", "--gif", b.string(), "-o", (box_->out() / "gif.mp4").string(), a.string(), b.string()}, 3,
       b.string() + ": is one of the inputs", box_->out() / "gif.mp4"},
      {"-o names an unknown container", {"make", "--quiet", "-o", (box_->out() / "x.avi").string(), a.string(), b.string()},
       1, "x.avi: fyrnel-cli cannot tell the format from this name; give a name ending in .mp4", box_->out() / "x.avi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CliRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_TRUE(r.says(c.message)) << c.message << "\n" << r.output;
    // The path is empty where there is nothing to check. For -o naming an input the file does
    // exist and must stay, which the byte comparison below covers. With --gif naming an input, the
    // movie must be absent as well, though its own name is fine.
    if (!c.absent.empty()) {
      EXPECT_FALSE(fs::exists(c.absent));
    }
    EXPECT_EQ(readWholeFile(a), photoA);
    EXPECT_EQ(readWholeFile(b), photoB);
  }
}

TEST_F(BadInputTest, ATemporaryFolderThatIsNotPrivateIsNeverUsed) {
  // The folder the tool would use for its temporary files. Each case puts something unsuitable
  // there before the run.
  const fs::path shared = box_->tempDir();
  const fs::path theirs = box_->canary() / "theirs";
  struct Case {
    const char* what;
    std::function<void()> make;
    bool rootOnly;
  };
  const Case cases[] = {
      {"open to everybody",
       [&] {
         fs::create_directory(shared);
         // The mode is set in a step of its own because the umask would take bits away from the
         // mode given at creation.
         fs::permissions(shared, fs::perms::all);
       },
       false},
      {"a link into another folder",
       [&] {
         fs::create_directories(theirs);
         // The target itself is private, so the link is the one thing wrong in this case.
         fs::permissions(theirs, fs::perms::owner_all);
         fs::create_directory_symlink(theirs, shared);
       },
       false},
      {"another user's",
       [&] {
         fs::create_directory(shared);
         // The mode is private here, so only the owner differs from a folder the tool could use.
         fs::permissions(shared, fs::perms::owner_all);
         ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
       },
       true},
  };
  const std::vector<std::string> job = {"make", "--quiet", "--keep", "0.1", "--transform", "0.1", "-o",
                                        (box_->out() / "private.mp4").string(),
                                        (test::dataDir() / "faces/london/001_03.jpg").string(),
                                        (test::dataDir() / "faces/london/002_03.jpg").string()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Moves on to the next case instead of using GTEST_SKIP, which would leave the whole test and
    // mark it as skipped.
    if (c.rootOnly && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.what << ": only root can make a folder of another user\n";
      continue;
    }
    // Clears what the case before left. For a symbolic link remove_all takes away just the link
    // and not its target, so the target folder is removed separately.
    fs::remove_all(shared);
    fs::remove_all(theirs);
    c.make();
    struct stat before {};
    // stat follows links, so in the link case the time and mode watched are those of the folder it
    // leads to.
    ASSERT_EQ(::stat(shared.c_str(), &before), 0);
    CliRun r = run(job);
    // An unsuitable folder is no reason to give up: the movie must still be made without it.
    EXPECT_EQ(r.status, 0) << r.output;
    // Nothing was made, changed or removed in it (its time and mode are as they were).
    struct stat after {};
    ASSERT_EQ(::stat(shared.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // Adding or removing an entry changes a folder's modification time, so equal times also rule
    // out a file that was made and deleted again. The nanoseconds catch this within one second.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(fs::is_empty(shared));
  }
  // The sandbox is shared, so the folder must not be left behind for the tests that follow.
  fs::remove_all(shared);
  fs::remove_all(theirs);
}

TEST_F(BadInputTest, PhonePhotosOfAHundredAndTwoHundredMegapixelsAreDecodedReduced) {
  // 12000 x 9000 (a 108-megapixel phone camera) and 16320 x 12240 (200 megapixels).
  const cv::Mat face = portrait("010_03.jpg");
  std::vector<std::string> args = {"detect", "--json", "--quiet"};
  // Both sizes must be accepted, while the 900 megapixels claimed by the 30000 x 30000 pictures in
  // hostilePictures() are refused. A change to the size limit has to stay between the two.
  for (auto [w, h] : {std::pair{9000, 12000}, std::pair{12240, 16320}}) {
    const fs::path file = box_->in() / ("large" + std::to_string(w) + ".jpg");
    test::writeLargeJpeg(file, face, w, h);
    args.push_back(file.string());
  }
  CliRun r = run(args);
  ASSERT_EQ(r.status, 0) << r.output;
  auto doc = nlohmann::json::parse(r.output.substr(r.output.find("[\n")), nullptr, false);
  ASSERT_TRUE(doc.is_array() && doc.size() == 2u) << r.output;
  for (const auto& entry : doc) {
    EXPECT_EQ(entry["faces"], 1) << entry.dump();
    EXPECT_TRUE(entry["points"].is_array()) << entry.dump();
  }
  for (std::size_t i = 2; i < args.size(); ++i) fs::remove(args[i]);
}

// Projects whose files are damaged, or name things outside the documents
// folder, written straight into the sandbox's documents folder.
class BadProjectTest : public BadInputTest {
 protected:
  static void SetUpTestSuite() {
    // This has to come first, as it creates the sandbox that all the lines below write into.
    BadInputTest::SetUpTestSuite();
    const fs::path docs = box_->documents();
    const mm face = test::syntheticFace(100, 110, 250);
    test::writeStoredFace(docs, "a", face, 1.0f, portrait("005_03.jpg"));
    test::writeStoredFace(docs, "b", face, 1.0f, portrait("006_03.jpg"));
    test::writeStoredFace(docs, "short", face, 1.0f, portrait("007_03.jpg"));
    // Damages just the points file. The picture of this face stays whole, so the points alone are
    // why it cannot be loaded.
    fs::resize_file(docs / "short.pt", 2047);
    // Lies inside the documents folder, so in the music test below its content is the only reason
    // to refuse it.
    test::writeBytes(docs / "upmusic" / "noise.mp3", test::randomBytes(96 * 1024, 11));
  }

  // A project of the named faces (keep 0.2 s, transform 0.2 s, square, face
  // mode 1) with the music setting given as archive members.
  static void writeProject(const std::string& name, const std::vector<std::string>& faces,
                           const nlohmann::ordered_json& music = nullptr,
                           const nlohmann::ordered_json& firstFace = nlohmann::ordered_json::object()) {
    auto photos = nlohmann::ordered_json::array();
    for (const std::string& f : faces) {
      nlohmann::ordered_json item = {{"$class", "FaceItem"}, {"gurl", f},          {"issystem", 0},
                                     {"cropratio", 0.8},     {"croptype", 0},      {"stilltime", 0.2},
                                     {"translatetime", 0.2}, {"flip", 0}};
      // The list is empty only before the first face is added, so the extra members go to that
      // face alone. update() replaces values that are already there, which is how a case swaps a
      // sound time for a bad one.
      if (photos.empty()) item.update(firstFace);
      photos.push_back(item);
    }
    nlohmann::ordered_json top = {{"$class", "FaceProj"}, {"photo", photos}};
    // Without music the key is left out altogether rather than written as null.
    if (!music.is_null()) {
      nlohmann::ordered_json m = {{"$class", "MusicObj"}, {"vol", 1.0}};
      // Merged last, so a case can replace the default volume as well; the case with odd numbers
      // does so.
      m.update(music);
      top["music"] = m;
    }
    top["screenmode"] = 0;
    top["facemode"] = 0;
    nlohmann::ordered_json doc = {{"$archive", "fyrnel"}, {"$version", 1}, {"$top", top}};
    // The name goes into the file name only and not into the JSON, so names with control
    // characters reach the disk just as they are.
    writeFileAtomic(box_->documents() / (name + ".dat"), doc.dump(1));
  }

  CliRun render(const std::string& name) {
    return run({"project", "render", name, "--quiet", "-o", (box_->out() / (name + ".mp4")).string()});
  }
};

TEST_F(BadProjectTest, DamagedProjectsLoadWhatTheyCanAndNothingOutside) {
  writeProject("whole", {"a", "b"});
  auto whole = readWholeFile(box_->documents() / "whole.dat");
  ASSERT_TRUE(whole);
  // Half of a sound record: its JSON ends in the middle, so nothing of it can be used.
  test::writeBytes(box_->documents() / "truncated.dat", Bytes(whole->begin(), whole->begin() + whole->size() / 2));
  // The path leads to the complete face stored in the data folder during setup. If it were
  // followed, the project would have two faces and render, so the expected refusal shows that it
  // was not.
  writeProject("escape", {"a", "../../x"});
  writeProject("shortpoints", {"a", "short", "b"});
  writeProject("badtimes", {"a", "b"}, nullptr,
               {{"stilltime", "nan"}, {"translatetime", -5}, {"cropratio", "-inf"}, {"croptype", 99}, {"flip", 7}});
  // 100,000 nested objects (600 KB) where a face belongs in a record, and
  // where the photo count belongs in a summary.
  std::string deep;
  // Each level takes 5 characters to open and 1 to close. A reader that calls itself for every
  // level could run out of stack, which run() would report as a signal.
  for (int i = 0; i < 100000; ++i) deep += "{\"a\":";
  deep += "1" + std::string(100000, '}');
  auto archive = [](const std::string& top) {
    const std::string text = "{\"$archive\":\"fyrnel\",\"$version\":1,\"$top\":" + top + "}";
    return Bytes(text.begin(), text.end());
  };
  test::writeBytes(box_->documents() / "deepdat.dat", archive("{\"$class\":\"Project\",\"photo\":[" + deep + "]}"));
  writeProject("deepinf", {"a", "b"});
  // The project's record is sound and only its summary is damaged, so rendering must give the full
  // movie.
  test::writeBytes(box_->documents() / "deepinf.inf", archive("{\"$class\":\"ProjectSummary\",\"np\":" + deep + "}"));
  // A FIFO where a record belongs: reading it would wait forever for a writer.
  ASSERT_EQ(::mkfifo((box_->documents() / "fifo.dat").c_str(), 0600), 0);

  struct Case {
    const char* project;
    int status;
    std::vector<const char*> messages;
    int frames;  // of the movie, when one is made
  };
  // Two faces held and morphed for 0.2 s each, with the loop back, make 0.8 s, or 24 frames at 30
  // a second. The project with three faces loses one and gives the same count. With bad times the
  // first face adds nothing, leaving 0.4 s, or 12 frames.
  const Case cases[] = {
      {"whole", 0, {}, 24},
      {"truncated", 2, {"project 'truncated' cannot be read (damaged or of another kind)"}, 0},
      {"escape", 2,
       {"face 2 of 2 cannot be loaded (its files are missing or damaged)",
        "project 'escape' has fewer than two faces that can be loaded"},
       0},
      {"shortpoints", 0, {"face 2 of 3 cannot be loaded"}, 24},
      // Keep time not a number and a negative transform time count as 0.
      {"badtimes", 0, {}, 12},
      {"deepdat", 2, {"project 'deepdat' cannot be read (damaged or of another kind)"}, 0},
      {"deepinf", 0, {}, 24},
      {"fifo", 2, {"project 'fifo' cannot be read (damaged or of another kind)"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project);
    CliRun r = render(c.project);
    EXPECT_EQ(r.status, c.status) << r.output;
    for (const char* m : c.messages) EXPECT_TRUE(r.says(m)) << m << "\n" << r.output;
    const fs::path movie = box_->out() / (std::string(c.project) + ".mp4");
    if (c.status == 0) {
      EXPECT_EQ(test::probe(movie).frames, c.frames);
    } else {
      EXPECT_FALSE(fs::exists(movie));
    }
  }

  // The list shows every project, damaged or not, and only files: the FIFO
  // and a folder named like a record are no projects.
  fs::create_directory(box_->documents() / "folder.dat");
  CliRun list = run({"project", "list"});
  EXPECT_EQ(list.status, 0) << list.output;
  for (const char* p : {"whole", "truncated", "escape", "shortpoints", "badtimes", "deepdat", "deepinf"}) {
    EXPECT_TRUE(list.says(p)) << p;
  }
  // The whole output is searched, so no other project in the shared documents folder may have one
  // of these words in its name.
  for (const char* p : {"fifo", "folder"}) EXPECT_FALSE(list.says(p)) << p << "\n" << list.output;
}

TEST_F(BadProjectTest, ProjectNamesCannotDriveTheTerminal) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // The third name is written as two literals because a hex escape takes in every hex digit after
  // it, so the 3 and 1 would become part of the escape. A backslash is shown doubled, which keeps
  // a name that really contains one apart from an escaped control character. Accented letters pass
  // unchanged.
  const Case cases[] = {
      {"title\x1b]0;owned\x07", "title\\x1b]0;owned\\x07"},
      {"two\nlines", "two\\nlines"},
      {"csi\xc2\x9b" "31m", "csi\\u009b31m"},
      {"back\\slash", "back\\\\slash"},
      {"plain \xc3\xa9t\xc3\xa9", "plain \xc3\xa9t\xc3\xa9"},
  };
  for (const Case& c : cases) writeProject(c.name, {"a", "b"});
  CliRun list = run({"project", "list"});
  EXPECT_EQ(list.status, 0) << list.output;
  for (const Case& c : cases) EXPECT_TRUE(list.says(c.shown)) << c.shown << "\n" << list.output;
  // The line break is looked for together with the words around it, since the list has line breaks
  // of its own.
  for (const char* raw : {"\x1b", "\x07", "\xc2\x9b", "two\nlines"}) EXPECT_FALSE(list.says(raw)) << list.output;
  // These records would otherwise show up in the lists of later tests, which share the folder.
  for (const Case& c : cases) fs::remove(box_->documents() / (c.name + ".dat"));
}

TEST_F(BadProjectTest, MusicOutsideTheLibraryOrNotAudioIsLeftOut) {
  const std::string song = (box_->canary() / "song.m4a").string();
  struct Case {
    const char* project;
    nlohmann::ordered_json music;
  };
  // The canary song is sound audio and is refused for where it lies, whether given as a full path
  // or by climbing up from a folder. The noise lies in an allowed place and is refused for what it
  // holds.
  const Case cases[] = {
      {"passwd", {{"music", "/etc/passwd"}, {"musictype", 1}}},
      {"passwdurl", {{"music", "file:///etc/passwd"}, {"musictype", 1}}},
      {"outside", {{"music", song}, {"musictype", 1}}},
      {"outsidevideo", {{"music", song}, {"musictype", 2}}},
      {"climb", {{"music", "../../../../canary/song.m4a"}, {"musictype", 3}}},
      {"noise", {{"music", "noise.mp3"}, {"musictype", 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project);
    writeProject(c.project, {"a", "b"}, c.music);
    CliRun r = render(c.project);
    // Bad music in a project costs only the sound: the run succeeds and the movie keeps its 24
    // frames.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.says("The music cannot be played; the movie is made without it.")) << r.output;
    test::Probe p = test::probe(box_->out() / (std::string(c.project) + ".mp4"));
    EXPECT_EQ(p.frames, 24);
    EXPECT_TRUE(p.audioCodec.empty()) << "music from " << c.music.dump();
  }

  // The same song inside the user's music folder plays.
  fs::copy_file(song, box_->music() / "song.m4a");
  // Has the same song and musictype as the refused project "outside", so the folder alone makes
  // the difference.
  writeProject("library", {"a", "b"}, {{"music", (box_->music() / "song.m4a").string()}, {"musictype", 1}});
  CliRun r = render("library");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(test::probe(box_->out() / "library.mp4").audioCodec, "aac");

  // Numbers no music screen would give: the movie is made, with or without music.
  writeProject("numbers", {"a", "b"},
               {{"music", "A02_Landra's Dream.mp4"}, {"musictype", 0}, {"rate", "nan"}, {"st", -30}, {"et", 1e30},
                {"vol", "inf"}, {"fadein", "nan"}, {"fadeout", -1}, {"pitch", 1e9}, {"mode", 77}});
  CliRun numbers = render("numbers");
  EXPECT_EQ(numbers.status, 0) << numbers.output;
  // The frame count comes from the faces alone: an end time of 1e30 must not make the movie
  // longer.
  EXPECT_EQ(test::probe(box_->out() / "numbers.mp4").frames, 24);
}

TEST_F(BadProjectTest, RandomBytesAsMusicOnTheCommandLine) {
  const fs::path noise = box_->in() / "noise.mp3";
  test::writeBytes(noise, test::randomBytes(96 * 1024, 12));
  // Music named on the command line is treated more strictly than a project's: the run ends with
  // status 2 and no movie, instead of going on without sound.
  CliRun r = run({"make", "--quiet", "--music", noise.string(), "-o", (box_->out() / "random-music.mp4").string(),
                  (test::dataDir() / "faces/london/001_03.jpg").string(),
                  (test::dataDir() / "faces/london/002_03.jpg").string()});
  EXPECT_EQ(r.status, 2) << r.output;  // an input that cannot be used
  EXPECT_TRUE(r.says(noise.string() + ": cannot be played (not audio, damaged, or without sound)")) << r.output;
  EXPECT_FALSE(fs::exists(box_->out() / "random-music.mp4"));
}

// The core on its own: the batch import of 68-point transfer files takes
// only files of exactly 2052 bytes, and stores nothing for the others.
TEST(BadInputCoreTest, TransferFilesOfTheWrongLengthImportNothing) {
  const MorphSettings settings;
  // Faces stored by earlier tests in this process would upset the checks for absent files at the
  // end.
  test::clearDocuments();
  const fs::path source = fs::path(std::getenv("FYRNEL_HOME")) / "transfer";
  const cv::Mat picture = test::greyPicture(300, 300);
  Landmarks markup{};
  for (int i = 0; i < 68; ++i) {
    // Scales the mean face by 200 and moves it in by 50, so a value of 0.5 lands at 150, the
    // middle of the 300-pixel picture.
    markup.x[i] = 50 + test::kMeanFace68[i][0] * 200;
    markup.y[i] = 50 + test::kMeanFace68[i][1] * 200;
  }
  markup.count = 68;
  // The file is the plain memory of the struct. Its zeroed start gives the places after the 68
  // points a defined value.
  Bytes whole(sizeof markup);
  std::memcpy(whole.data(), &markup, sizeof markup);
  Bytes longer = whole;
  longer.push_back(0);
  test::writeBytes(source / "longer.pt", longer);                                         // 2053 bytes
  test::writeBytes(source / "shorter.pt", Bytes(whole.begin(), whole.end() - 1));         // 2051 bytes
  test::writeBytes(source / "noise.pt", test::randomBytes(sizeof markup, 3));             // right length, not points
  test::writeBytes(source / "fine.pt", whole);
  for (const char* n : {"longer", "shorter", "noise", "fine"}) {
    // Each points file gets the same good picture beside it, so a face can only be turned down
    // because of its points.
    writeFileAtomic(source / (std::string(n) + ".jpg"), Image::fromPixels(picture).jpegData(0.9));
  }
  std::vector<std::string> made = FaceItem::convertFaces(source, settings);
  // Random floats may be numbers; what matters is that only whole files are taken.
  for (const std::string& n : made) EXPECT_TRUE(n == "fine" || n == "noise") << n;
  // Without this check an import that took nothing at all would pass.
  EXPECT_NE(std::find(made.begin(), made.end(), "fine"), made.end());
  for (const char* n : {"longer", "shorter"}) {
    for (const char* suffix : {".pt", ".jpg", "_thumb.jpg"}) {
      // All three files are looked for, so a face that was turned down after part of it had been
      // stored fails the test too.
      EXPECT_FALSE(fs::exists(FaceItem::docDir() / (std::string(n) + suffix))) << n << suffix;
    }
  }
}

}  // namespace
}  // namespace fyrnel
