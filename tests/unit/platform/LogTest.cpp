// Console lines: debug lines only when asked for, by --verbose or FYRNEL_DEBUG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"

namespace fyrnel {
namespace {

// Collects log lines for as long as it lives. The sink keeps a pointer to this object, so it must
// stay where it was built and take the sink away before its lines are destroyed.
struct Captured {
  std::vector<std::string> lines;
  Captured() {
    setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~Captured() {
    setLogSink({});
    // The switch is global, so it is turned off again for the tests that follow.
    setDebugLines(false);
  }
};

TEST(Log, DebugLinesOnlyWhenTurnedOn) {
  Captured log;
  setDebugLines(false);
  logLine("picture %s cannot be read", "a.jpg");
  debugLine("gl clear");
  setDebugLines(true);
  debugLine("frame %d", 7);
  // The sink gets the formatted text with its line end; "gl clear" is absent because the switch
  // was still off.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"picture a.jpg cannot be read\n", "frame 7\n"}));
}

struct WantedCase {
  std::vector<const char*> args;
  const char* variable;  // FYRNEL_DEBUG, null when unset
  bool wanted;
};

// The argument wins over the variable: --verbose with "0" still gives true. Only the exact word
// counts, so --verbose=no does not. "OFF" shows that capitals are accepted.
TEST(Log, DebugLinesWantedByArgumentOrVariable) {
  const WantedCase cases[] = {
      {{"fyrnel"}, nullptr, false},
      {{"fyrnel", "--verbose"}, nullptr, true},
      {{"fyrnel", "photo.jpg", "--verbose"}, "0", true},
      {{"fyrnel", "--verbose=no"}, nullptr, false},
      {{"fyrnel"}, "1", true},
      {{"fyrnel"}, "yes", true},
      {{"fyrnel"}, "", false},
      {{"fyrnel"}, "0", false},
      {{"fyrnel"}, "OFF", false},
      {{"fyrnel"}, "false", false},
  };
  for (const WantedCase& c : cases) {
    EXPECT_EQ(debugLinesWanted(static_cast<int>(c.args.size()), c.args.data(), c.variable), c.wanted)
        << c.args.back() << " / " << (c.variable ? c.variable : "(unset)");
  }
}

}  // namespace
}  // namespace fyrnel
