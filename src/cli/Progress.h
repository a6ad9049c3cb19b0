#pragma once
// Progress on standard error: a bar with percentage, items, elapsed and
// remaining time on a terminal; a plain line every tenth otherwise.
#include <chrono>
#include <string>
#include <string_view>

namespace fyrnel::cli {

class Progress {
 public:
  Progress(std::string label, int total, const char* unit, bool quiet);
  ~Progress();
  // done of total items; fraction is done / total.
  void update(int done);
  void updateFraction(double fraction);
  void finish();

 private:
  void draw(double fraction, int done);
  std::string label_;
  int total_;
  std::string unit_;
  bool quiet_;
  bool tty_;
  bool finished_ = false;
  int lastTenth_ = -1;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_{};
};

// Messages for the user on standard error (suppressed by --quiet except errors).
void say(bool quiet, const std::string& text);
void sayError(const std::string& text);
// The last error said, for the JSON report of a failed run.
std::string lastError();
// A command's JSON report on standard output; jsonPrinted() tells whether
// one was printed (a failed run prints its error as JSON otherwise).
void printJson(const std::string& text);
bool jsonPrinted();

// A name from the disk as it may be printed: control characters (C0, DEL and
// C1) and backslashes shown as escapes, so a name can neither drive the
// terminal nor break a line of a table.
std::string printableName(std::string_view name);

}  // namespace fyrnel::cli
