// A whole `make` argument list, as the command line hands it over: the input
// split at zero bytes and newlines into at most 64 arguments. Whatever they
// say, the command returns one of its exit codes and writes nothing outside
// the sandbox (it runs in the sandbox's input folder, where every relative
// output lands; the photos and lists it may name are the sandbox's).
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "cli/Commands.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  std::filesystem::create_directories(box.input);
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0' || c == '\n') {
      if (args.size() == 64) break;
      args.emplace_back();
    } else {
      args.back() += c;
    }
  }
  // In the sandbox while the command runs, and back where the fuzzer reads
  // its inputs and writes its findings (relative paths) afterwards.
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(here >= 0 && ::chdir(box.input.c_str()) == 0);
  const int status = cli::runMake(args);
  FUZZ_CHECK(::fchdir(here) == 0);
  ::close(here);
  FUZZ_CHECK(status >= 0 && status <= 3);
  return 0;
}
