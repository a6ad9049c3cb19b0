#include "cli/Interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace fyrnel::cli {
namespace {

// The write end of the watch's pipe, for the handler (a signal handler has
// no other way to reach it); -1 while no watch lives. And the signal caught,
// for the exit status.
volatile std::sig_atomic_t gSignalPipe = -1;
volatile std::sig_atomic_t gCaughtSignal = 0;

constexpr char kSignalled = 's', kQuit = 'q';
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int signal) {
  const int saved = errno;
  gCaughtSignal = signal;
  const int fd = gSignalPipe;
  if (fd >= 0) {
    const char byte = kSignalled;
    [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

int interruptedStatus() {
  const int signal = gCaughtSignal;
  return signal == 0 ? 0 : 128 + signal;
}

InterruptWatch::InterruptWatch() {
  gCaughtSignal = 0;
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
  watcher_ = std::thread([this] {
    for (;;) {
      char byte = 0;
      const ssize_t n = ::read(pipe_[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == kQuit) return;
      source_.request_stop();
    }
  });
  gSignalPipe = pipe_[1];
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
}

InterruptWatch::~InterruptWatch() {
  for (int sig : kSignals) std::signal(sig, SIG_DFL);
  gSignalPipe = -1;
  if (watcher_.joinable()) {
    const char byte = kQuit;
    [[maybe_unused]] ssize_t n = ::write(pipe_[1], &byte, 1);
    watcher_.join();
  }
  for (int fd : pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace fyrnel::cli
