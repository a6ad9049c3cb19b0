/*
 * Writes progress and messages to standard error and the JSON report to standard output, so the
 * two never mix. Both update calls and finish go through Progress::draw, which redraws one line on
 * a terminal and prints separate lines elsewhere. sayError and printJson also record what was said
 * in one shared record, which lastError and jsonPrinted read back. That record has no lock, so
 * these calls belong on one thread.
 */
#include "cli/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fyrnel::cli {
namespace {

// Rounds to whole seconds, so 59.6 gives "01:00". Minutes run on past an hour: 3725 s is "62:05".
std::string clock(double seconds) {
  long s = std::lround(std::max(0.0, seconds));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 60, s % 60);
  return buf;
}

}  // namespace

Progress::Progress(std::string label, int total, const char* unit, bool quiet)
    : label_(std::move(label)),
      total_(total),
      unit_(unit),
      quiet_(quiet),
      tty_(::isatty(2) == 1),
      start_(std::chrono::steady_clock::now()) {}

// A run that stops early leaves the cursor on the bar's line; the newline keeps the next message
// off it. lastTenth_ is still -1 when nothing was drawn.
Progress::~Progress() {
  if (!finished_ && tty_ && !quiet_ && lastTenth_ >= 0) std::fputc('\n', stderr);
}

// A total of 0 counts as no progress, which avoids dividing by zero.
void Progress::update(int done) { draw(total_ > 0 ? static_cast<double>(done) / total_ : 0.0, done); }

void Progress::updateFraction(double fraction) {
  draw(fraction, static_cast<int>(std::lround(fraction * total_)));
}

void Progress::finish() {
  if (finished_) return;
  // The last drawing must come before finished_ is set, because draw does nothing afterwards.
  draw(1.0, total_);
  finished_ = true;
  if (tty_ && !quiet_) std::fputc('\n', stderr);
}

void Progress::draw(double fraction, int done) {
  if (quiet_ || finished_) return;
  fraction = std::clamp(fraction, 0.0, 1.0);
  // The last frame's report can run past the estimate; the counter never passes its total.
  if (total_ > 0) done = std::clamp(done, 0, total_);
  auto now = std::chrono::steady_clock::now();
  double elapsed = std::chrono::duration<double>(now - start_).count();
  // Assumes a steady pace: 30 s for 25% leaves 30 * 0.75 / 0.25 = 90 s. Up to 1% the estimate
  // would be wild, so 0 is shown.
  double left = fraction > 0.01 ? elapsed * (1.0 - fraction) / fraction : 0.0;
  int tenth = static_cast<int>(fraction * 10);
  if (tty_) {
    // At most ten redraws a second, except that the full bar is let through.
    if (fraction < 1.0 && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    lastTenth_ = tenth;
    const int width = 28;
    int filled = static_cast<int>(fraction * width);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '.');
    std::string items = unit_.empty() ? std::string() : std::to_string(done) + "/" + std::to_string(total_) + " " + unit_ + "  ";
    std::fprintf(stderr, "\r%s [%s] %3d%%  %s%s elapsed  %s left ", label_.c_str(), bar.c_str(),
                 static_cast<int>(fraction * 100), items.c_str(), clock(elapsed).c_str(), clock(left).c_str());
  } else {
    // One line per tenth: 0.31 and 0.38 both give 3, so the second is silent. Starting from -1
    // lets the first call print, and finish adds nothing if 100% was already reported.
    if (tenth == lastTenth_) return;
    lastTenth_ = tenth;
    if (unit_.empty()) {
      std::fprintf(stderr, "%s: %d%% (%s elapsed)\n", label_.c_str(), static_cast<int>(fraction * 100),
                   clock(elapsed).c_str());
    } else {
      std::fprintf(stderr, "%s: %d%% (%d/%d %s, %s elapsed)\n", label_.c_str(), static_cast<int>(fraction * 100),
                   done, total_, unit_.c_str(), clock(elapsed).c_str());
    }
  }
  std::fflush(stderr);
}

void say(bool quiet, const std::string& text) {
  if (quiet) return;
  std::fprintf(stderr, "%s\n", text.c_str());
}

namespace {
// What this process said on its two streams, kept for the closing JSON
// report: one command runs per process, on its main thread.
struct Said {
  std::string lastError;
  bool json = false;
};
Said& said() {
  static Said record;
  return record;
}
}  // namespace

void sayError(const std::string& text) {
  std::fprintf(stderr, "fyrnel-cli: %s\n", text.c_str());
  // Kept without the program's prefix, and each new error replaces the one before.
  said().lastError = text;
}

std::string lastError() { return said().lastError; }

void printJson(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  said().json = true;
}

bool jsonPrinted() { return said().json; }

// Works byte by byte; bytes from 0x80 up pass unchanged apart from the C1 pairs, so accented names
// stay readable.
std::string printableName(std::string_view name) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\\') {
      // Doubled so that a backslash in the name cannot be mistaken for the start of an escape made
      // here.
      out += "\\\\";
    } else if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
      // A C1 control character in UTF-8 (0xc2 0x9b is a terminal's CSI).
      out += "\\u00";
      out += hex[static_cast<unsigned char>(name[i + 1]) >> 4];
      out += hex[static_cast<unsigned char>(name[i + 1]) & 15];
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
          // Other control bytes are shown as two hex digits, so 0x1b becomes "\x1b".
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace fyrnel::cli
