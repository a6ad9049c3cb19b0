#include "export/GifTool.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "export/CommandLine.h"
#include "export/ExportCommon.h"
#include "platform/ChildProcess.h"
#include "platform/Log.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

std::mutex& toolMutex() {
  static std::mutex m;
  return m;
}

// The last line of the tool's output, which says why a run failed.
std::string lastLine(const std::string& output) {
  std::size_t end = output.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  std::size_t start = output.find_last_of('\n', end);
  return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Our paths go into a line that is split at quotes; a path with a double
// quote in it could change the arguments, so it is refused.
bool usablePath(const fs::path& p) { return p.string().find('"') == std::string::npos; }

}  // namespace

std::string toolProgram() {
  const char* v = std::getenv("FYRNEL_FFMPEG");
  return v && *v ? std::string(v) : std::string("ffmpeg");
}

bool initTool() {
  static const bool ok = [] {
    ProcessResult r = runProcess({toolProgram(), "-hide_banner", "-version"});
    if (!r.succeeded()) {
      logLine("GIF tool not available: %s", toolProgram().c_str());
      return false;
    }
    return true;
  }();
  return ok;
}

namespace {
int runToolLine(const std::string& commandLine, std::string* why) {
  std::lock_guard lock(toolMutex());
  if (commandLine.size() >= kCommandBufferSize) {
    logLine("Command line too long (%zu bytes)", commandLine.size());
    if (why) *why = "the paths are too long for the GIF tool's command line";
    return -1;
  }
  char buffer[kCommandBufferSize];
  char* table[kArgumentTableSize];
  std::snprintf(buffer, sizeof buffer, "%s", commandLine.c_str());
  int argc = splitCommandLine(buffer, table);
  if (argc == 0) return -1;

  std::vector<std::string> argv;
  argv.reserve(static_cast<std::size_t>(argc));
  argv.push_back(toolProgram());  // the first word stands for the tool
  for (int i = 1; i < argc; ++i) argv.emplace_back(table[i]);

  ProcessOptions options;
  options.cancel = exportInterruptedFlag();  // an interrupted export stops the tool too
  ProcessResult r = runProcess(argv, options);
  if (!r.started) {
    logLine("GIF tool could not be run: %s", r.output.c_str());
    if (why) *why = toolProgram() + " cannot be run (is ffmpeg installed?)";
    return -1;
  }
  if (!r.succeeded()) {
    logLine("GIF tool failed (%d): %s", r.exitCode, lastLine(r.output).c_str());
    if (why) *why = toolProgram() + " failed: " + lastLine(r.output);
    return r.exitCode != 0 ? r.exitCode : 1;
  }
  return 0;
}
}  // namespace

int runTool(const std::string& commandLine) { return runToolLine(commandLine, nullptr); }

bool saveGIF(int width, const fs::path& outmp4, const fs::path& outpng, const fs::path& outgif,
             std::string* why) {
  for (const fs::path* p : {&outmp4, &outpng, &outgif}) {
    if (!usablePath(*p)) {
      logLine("GIF paths must not contain double quotes");
      if (why) *why = "the path " + p->string() + " contains a double quote, which the GIF tool cannot be given";
      return false;
    }
  }
  std::error_code ec;
  fs::remove(outpng, ec);
  fs::remove(outgif, ec);

  // The palette path goes in bare, as the tool's usual command line has it;
  // only a path with a space or tab in it is quoted, so that it stays one argument.
  std::string palette = outpng.string();
  if (palette.find_first_of(" \t") != std::string::npos) palette = "\"" + palette + "\"";
  char line[kCommandBufferSize];
  int n = std::snprintf(line, sizeof line,
                        "ff -y -i \"%s\" -vf fps=10,scale=%d:-1:flags=lanczos,palettegen=stats_mode=diff %s",
                        outmp4.c_str(), width, palette.c_str());
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof line) {
    if (why) *why = "the paths are too long for the GIF tool's command line";
    return false;
  }
  if (runToolLine(line, why) != 0) return false;

  n = std::snprintf(line, sizeof line,
                    "ff -y -i \"%s\" -i \"%s\" -filter_complex "
                    "\"fps=10,scale=%d:-1:flags=lanczos[x];[x][1:v]paletteuse=dither=sierra2_4a\" \"%s\"",
                    outmp4.c_str(), outpng.c_str(), width, outgif.c_str());
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof line) {
    if (why) *why = "the paths are too long for the GIF tool's command line";
    return false;
  }
  if (runToolLine(line, why) != 0) {
    fs::remove(outgif, ec);
    return false;
  }
  const bool made = fs::exists(outgif, ec) && fs::file_size(outgif, ec) > 0;
  if (!made && why) *why = toolProgram() + " wrote no GIF";
  return made;
}

}  // namespace fyrnel
