/*
 * Runs a program to its end and collects its output and exit status. runProcess looks the program
 * up with findProgram, spawns it with standard output and error joined in one pipe, reads that
 * pipe until it closes, and only then reaps the child. An early return hands back the result as
 * filled in so far, with `started` still false.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace fyrnel {

std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // `<=` lets a trailing empty entry count as the current directory: for "/bin:" the second round
  // begins at start 5, equal to the size, and tries ".".
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path dir = end > start ? std::filesystem::path(dirs.substr(start, end - start))
                                            : std::filesystem::path(".");
    std::filesystem::path candidate = dir / name;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
      return candidate.string();
    }
    start = end + 1;
  }
  return {};
}

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) return result;
  std::string program = findProgram(argv[0]);
  if (program.empty()) {
    result.output = argv[0] + ": program not found";
    return result;
  }

  int pipefd[2];
  // O_CLOEXEC keeps both ends out of the new program; the copies that dup2 makes on 1 and 2 stay
  // open.
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  // The parent's own write end is closed next; while it stayed open, read would not report end of
  // file after the child ends.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    result.output = argv[0] + ": " + std::strerror(rc);
    return result;
  }
  result.started = true;

  char buf[8192];
  bool open = true;
  while (open) {
    // SIGTERM is sent once, and reading goes on so that the child's last output is kept. The 100
    // ms poll timeout bounds how long a cancel goes unnoticed while the child is silent.
    if (options.cancel && options.cancel->load() && !result.cancelled) {
      result.cancelled = true;
      ::kill(pid, SIGTERM);
    }
    pollfd pfd{pipefd[0], POLLIN, 0};
    int ready = ::poll(&pfd, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t n = ::read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      open = false;
      break;
    }
    result.output.append(buf, static_cast<std::size_t>(n));
    if (result.output.size() > options.maxOutput) {
      result.output.erase(0, result.output.size() - options.maxOutput);
    }
  }
  ::close(pipefd[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace fyrnel
