// fyrnel-cli: Fyrnel's main job without a display.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>
#include <string>
#include <vector>

#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "platform/Version.h"

namespace {

const char* kHelp =
    "Usage: fyrnel-cli COMMAND [options]\n"
    "Make face-morph videos from photos without a display.\n"
    "\n"
    "Commands:\n"
    "  make PHOTO...            morph video (and GIF) from face photos\n"
    "  sample [1|2]             render a built-in sample\n"
    "  project list             the projects saved by the application\n"
    "  project render NAME      render a saved project\n"
    "  detect PHOTO...          print the landmarks of the largest face\n"
    "  average -o FILE PHOTO... the average face of the photos\n"
    "\n"
    "A PHOTO may also be a folder (its photos, sorted by name) or @LIST (a file\n"
    "with one photo path per line). Photos may be JPEG, PNG, HEIC/HEIF, AVIF,\n"
    "WebP or TIFF.\n"
    "\n"
    "Options:\n"
    "  -h, --help               display this help and exit\n"
    "  --version                output version information and exit\n"
    "\n"
    "'fyrnel-cli COMMAND --help' describes a command's options.\n"
    "Exit status: 0 success, 1 usage error, 2 too few faces, 3 other failure.\n";

int run(const std::vector<std::string>& args);

}  // namespace

int main(int argc, char** argv) {
  // Decoded pictures (megabytes each) go back to the system when freed: with
  // glibc's self-raising threshold they would come from the heap instead and
  // keep it grown, so memory would climb with the number of photos.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  using namespace fyrnel::cli;
  // Past the file size limit (ulimit -f) a write fails with EFBIG and is
  // reported, naming the file, instead of the signal ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // A closed standard stream would hand its number to the next file opened,
  // and reports would land in that file: it is held by /dev/null, opened the
  // wrong way round, so that using it fails (EBADF) and is reported.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
      if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
      }
    }
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return run(args);
  } catch (const std::bad_alloc&) {
    sayError("out of memory (is the memory limit, ulimit -v, too low?); the run stopped");
  } catch (const std::system_error& e) {
    sayError(std::string("the system refused: ") + e.what() +
             " (are the limits on memory or processes, ulimit -v or -u, too low?); the run stopped");
  } catch (const std::exception& e) {
    sayError(std::string("failed: ") + e.what() + "; the run stopped");
  }
  return kFailure;
}

namespace {

int run(const std::vector<std::string>& args) {
  using namespace fyrnel::cli;
  if (args.empty()) {
    std::fputs(kHelp, stderr);
    return kUsage;
  }
  std::string command = args.front();
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  if (command == "--version") {
    std::printf("fyrnel-cli %s\n%s", fyrnel::versionText(), fyrnel::kLicenceNotice);
    return kOk;
  }
  if (command == "make") return runMake(rest);
  if (command == "sample") return runSample(rest);
  if (command == "project") return runProject(rest);
  if (command == "detect") return runDetect(rest);
  if (command == "average") return runAverage(rest);
  sayError("unknown command '" + command + "'");
  std::fputs(kHelp, stderr);
  return kUsage;
}

}  // namespace
