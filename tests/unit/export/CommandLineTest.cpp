/*
 * Checks how splitCommandLine cuts a command line into a null-terminated argument table. Each case
 * goes through one helper, which hands the splitter a writable copy and returns the pieces as
 * strings. The cases run from two full GIF command lines, through quotes and blanks, to a line
 * with more words than the table takes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "export/CommandLine.h"

namespace fyrnel {
namespace {

// The splitter takes a mutable buffer, so the line is copied first, and the arguments are copied
// into strings before that buffer goes away. Filling the table with 0xAB makes unwritten entries
// non-null, so a null at table[n] can only come from the splitter.
std::vector<std::string> split(const std::string& line) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  char* table[kArgumentTableSize];
  std::memset(table, 0xAB, sizeof table);
  int n = splitCommandLine(buffer.data(), table);
  EXPECT_EQ(table[n], nullptr) << "the table ends with a null pointer";
  return std::vector<std::string>(table, table + n);
}

using Args = std::vector<std::string>;

TEST(CommandLineTest, SplitsTheTwoGifPasses) {
  EXPECT_EQ(split("ff -y -i \"/tmp/my movie.mp4\" -vf fps=10,scale=200:-1:flags=lanczos,"
                  "palettegen=stats_mode=diff /tmp/out.png"),
            (Args{"ff", "-y", "-i", "/tmp/my movie.mp4", "-vf",
                  "fps=10,scale=200:-1:flags=lanczos,palettegen=stats_mode=diff", "/tmp/out.png"}));
  EXPECT_EQ(split("ff -y -i \"/tmp/a.mp4\" -i \"/tmp/out.png\" -filter_complex "
                  "\"fps=10,scale=200:-1:flags=lanczos[x];[x][1:v]paletteuse=dither=sierra2_4a\" \"/tmp/out.gif\""),
            (Args{"ff", "-y", "-i", "/tmp/a.mp4", "-i", "/tmp/out.png", "-filter_complex",
                  "fps=10,scale=200:-1:flags=lanczos[x];[x][1:v]paletteuse=dither=sierra2_4a", "/tmp/out.gif"}));
}

TEST(CommandLineTest, QuotingAndSeparators) {
  struct Case {
    const char* line;
    Args expected;
  };
  const Case cases[] = {
      {"", {}},
      {" \t  ", {}},
      {"  lead\t\ttrail  \t", {"lead", "trail"}},
      {"\"a  b\" c", {"a  b", "c"}},
      {"\"unterminated x\ty", {"unterminated x\ty"}},       // runs to the end of the line
      {"ab\"cd ef\"", {"ab\"cd", "ef\""}},                  // quotes inside a word are ordinary
      {"\"a\"b c\" d", {"a\"b c", "d"}},                    // only a quote before a separator closes
      {"\"\" x", {"", "x"}},                                // an empty quoted argument
      {"\"end\"", {"end"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.line), c.expected) << "line: " << c.line;
}

TEST(CommandLineTest, AtMost99Arguments) {
  std::string line;
  // The words are w0 to w119. The first 99 are kept, ending with w98, and the rest are dropped;
  // split also checks that entry 99 is the null pointer.
  for (int i = 0; i < 120; ++i) line += "w" + std::to_string(i) + " ";
  Args args = split(line);
  ASSERT_EQ(args.size(), 99u);
  EXPECT_EQ(args.back(), "w98");
}

}  // namespace
}  // namespace fyrnel
