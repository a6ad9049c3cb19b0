// iBUG .pts files: a face's points go out and come back unchanged, the text
// is the format other tools read, and malformed files are refused with the
// line that is wrong.
#include <gtest/gtest.h>

#include "face/FaceFixtures.h"
#include "face/FacePoints.h"
#include "face/PtsFile.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {

Markup68 someMarkup() {
  Markup68 m;
  for (std::size_t i = 0; i < m.size(); ++i) {
    // Fractions that are not short in binary or decimal.
    m[i] = {100.0 + static_cast<float>(i) / 3.0f, 2000.0 - static_cast<float>(i) * 7.1f};
  }
  return m;
}

TEST(PtsFile, WrittenThenReadGivesTheSamePoints) {
  const std::filesystem::path file = paths::tempDir() / "face.pts";
  // A face as the point editor holds it, tilted so that no coordinate is round.
  mm face = syntheticFace(123.4f, 56.7f, 345.6f);
  for (int i = 0; i < 66; ++i) face.x[i] += 0.1f * static_cast<float>(i % 7);
  setEyeCentres(face);
  addForeheadPoints(face);
  const Markup68 out = markupOfFace(face);
  ASSERT_TRUE(writePtsFile(file, out));
  std::string error;
  auto in = readPtsFile(file, error);
  ASSERT_TRUE(in.has_value()) << error;
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ((*in)[i].x, out[i].x) << i;
    EXPECT_EQ((*in)[i].y, out[i].y) << i;
  }
  // Back into a face: its 66 landmarks, eye centres and forehead are the ones exported.
  const mm back = faceOfMarkup(*in);
  for (int i : {0, 8, 16, 30, 36, 45, 48, 54, 59, 60, 62, 63, 65, 66, 67, 120, 123, 126}) {
    EXPECT_EQ(back.x[i], face.x[i]) << i;
    EXPECT_EQ(back.y[i], face.y[i]) << i;
  }
}

TEST(PtsFile, TheTextIsTheIbugLayoutCountedFromOne) {
  Markup68 m = someMarkup();
  m[0] = {0, 0};      // the top-left pixel's centre
  m[67] = {9.5, 3};
  const std::string text = ptsText(m);
  EXPECT_EQ(text.rfind("version: 1\nn_points: 68\n{\n1 1\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n10.5 4\n}\n"), std::string::npos) << text;
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 3 + 68 + 1);
}

TEST(PtsFile, MalformedFilesAreRefusedNamingTheLine) {
  std::string points;
  for (int i = 0; i < 68; ++i) points += std::to_string(i + 1) + " " + std::to_string(2 * i + 1) + "\n";
  const std::string good = "version: 1\nn_points: 68\n{\n" + points + "}\n";
  std::string error;
  auto parsed = parsePts(good, error);
  ASSERT_TRUE(parsed.has_value()) << error;
  EXPECT_EQ((*parsed)[3], cv::Point2d(3, 6));
  // Comments-free variants other tools write: blank lines, CR LF, spaces around.
  std::string crlf;
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(parsePts("\n" + crlf, error).has_value()) << error;

  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "line 0: no \"version:\""},
      {"a JSON file", "[1, 2]\n", "not a .pts file"},
      {"49 points", "version: 1\nn_points: 49\n{\n" + points + "}\n", "49 points, not 68"},
      {"no brace", "version: 1\nn_points: 68\n" + points + "}\n", "line 3: no \"{\""},
      {"too few lines", "version: 1\nn_points: 68\n{\n1 2\n}\n", "line 5: only 1 points"},
      {"cut short", "version: 1\nn_points: 68\n{\n1 2\n", "ends after 1 points"},
      {"three numbers", "version: 1\nn_points: 68\n{\n1 2 3\n" + points + "}\n", "line 4: not a pair"},
      {"a word", "version: 1\nn_points: 68\n{\nx 2\n", "line 4: not a pair"},
      {"not finite", "version: 1\nn_points: 68\n{\nnan 2\n" + points + "}\n", "not a finite number"},
      {"no closing brace", "version: 1\nn_points: 68\n{\n" + points, "no \"}\" after"},
      {"extra point", "version: 1\nn_points: 68\n{\n" + points + "5 5\n}\n", "no \"}\" after"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(parsePts(c.text, error).has_value()) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_FALSE(readPtsFile(paths::tempDir() / "no-such.pts", error).has_value());
  EXPECT_EQ(error, "no such file");
}

}  // namespace
}  // namespace fyrnel::test
