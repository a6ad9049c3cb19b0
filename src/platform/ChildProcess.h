#pragma once
// Runs another program with an argument list (never through a shell) and
// waits for it.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace fyrnel {

struct ProcessResult {
  bool started = false;  // false: the program could not be run at all
  int exitCode = -1;     // exit status when it ended normally, else -1
  int signal = 0;        // the signal that ended it, if any
  bool cancelled = false;
  std::string output;    // standard output and error, the last maxOutput bytes

  bool succeeded() const { return started && exitCode == 0 && signal == 0 && !cancelled; }
};

struct ProcessOptions {
  std::size_t maxOutput = 64 * 1024;
  // Checked while the program runs; when it becomes true the program is stopped.
  const std::atomic<bool>* cancel = nullptr;
};

// argv[0] is the program, looked up in PATH when it has no slash. Standard
// input is /dev/null.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The full path of a program found in PATH, or empty.
std::string findProgram(const std::string& name);

}  // namespace fyrnel
