// fyrnel-cli: Fyrnel's main job without a display.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CliSession.h"
#include "cli/CommandTables.h"
#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "cli/Progress.h"
#include "platform/JsonText.h"
#include "platform/Version.h"

namespace {

using namespace fyrnel::cli;

int runCommand(const std::string& command, const std::vector<std::string>& args) {
  if (command == "make") return runMake(args);
  if (command == "sample") return runSample(args);
  if (command == "project") return runProject(args);
  if (command == "detect") return runDetect(args);
  return runAverage(args);
}

// Whether the arguments ask for JSON (before any "--").
bool wantsJson(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--json") return true;
  }
  return false;
}

bool isGlobalOption(const std::string& a) { return a == "-q" || a == "--quiet" || a == "-v" || a == "--verbose"; }

}  // namespace

int main(int argc, char** argv) {
  // Decoded pictures (megabytes each) go back to the system when freed: with
  // glibc's self-raising threshold they would come from the heap instead and
  // keep it grown, so memory would climb with the number of photos.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  std::vector<std::string> args(argv + 1, argv + argc);
  // -q and -v may come before the command too; the command takes them.
  std::vector<std::string> global;
  while (!args.empty() && isGlobalOption(args.front())) {
    global.push_back(args.front());
    args.erase(args.begin());
  }
  if (args.empty()) {
    sayError("no command given");
    std::fputs("Try 'fyrnel-cli --help'.\n", stderr);
    return kUsage;
  }
  const std::string command = args.front();
  if (command == "--help" || command == "-h" || command == "help") {
    printMainHelp(stdout);
    return kOk;
  }
  if (command == "--version") {
    std::printf("fyrnel-cli %s\n%s", fyrnel::versionText(), fyrnel::kLicenceNotice);
    return kOk;
  }
  if (command == "--man") {
    printManPage(stdout);
    return kOk;
  }
  if (findCommand(command) == nullptr) {
    sayError("unknown command '" + printableName(command) + "'");
    std::fputs("Try 'fyrnel-cli --help'.\n", stderr);
    return kUsage;
  }
  std::vector<std::string> rest = global;
  rest.insert(rest.end(), args.begin() + 1, args.end());
  int status = runCommand(command, rest);
  // A run stopped by a signal says which, as a shell does.
  if (status != kOk && interruptedStatus() != 0) status = interruptedStatus();
  if (status == kUsage) std::fprintf(stderr, "Try 'fyrnel-cli %s --help'.\n", command.c_str());
  if (status != kOk && wantsJson(rest) && !jsonPrinted()) {
    nlohmann::ordered_json failure = {{"error", lastError()}, {"status", status}};
    std::printf("%s\n", fyrnel::jsonText(failure).c_str());
  }
  return status;
}
