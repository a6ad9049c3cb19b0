// fyrnel-cli project list | render NAME
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "cli/ArgParser.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "cli/MovieJob.h"
#include "cli/ProjectModes.h"
#include "cli/Progress.h"
#include "project/FaceProject.h"
#include "platform/Paths.h"
#include "project/ProjectManager.h"

namespace fyrnel::cli {
namespace {
namespace fs = std::filesystem;

const char* kHelp =
    "usage: fyrnel-cli project list\n"
    "       fyrnel-cli project render NAME [-o FILE] [--gif FILE] [--gif-width N] [--quiet]\n"
    "\n"
    "list    the projects saved by the application, newest first: name, photos,\n"
    "        length and last change\n"
    "render  renders a saved project with its music into FILE (default NAME.mp4)\n"
    "        and, with --gif, an animated GIF N pixels wide (64..640, default 200)\n";

std::string lastChange(const fs::path& file) {
  std::error_code ec;
  auto t = fs::last_write_time(file, ec);
  if (ec) return "-";
  std::time_t tt = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
  std::tm local{};
  localtime_r(&tt, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
  return buf;
}

int list(bool quiet) {
  startSession({false, quiet});
  ProjectManager& store = ProjectManager::sharedManager();
  store.customClass = &FaceProject::itemClass();
  auto names = store.listProject();
  if (names.empty()) {
    say(quiet, "No saved projects in " + store.fileDir.string());
    return kOk;
  }
  std::printf("%-24s %-10s %-7s %s\n", "NAME", "PHOTOS", "LENGTH", "LAST CHANGE");
  for (const std::string& name : names) {
    auto info = store.loadProjectInfo(name);
    std::string photos = info ? (*info)["photo"] : "-";
    std::string length = info ? (*info)["duration"] : "-";
    std::printf("%-24s %-10s %-7s %s\n", name.c_str(), photos.c_str(), length.c_str(),
                lastChange(store.fileDir / (name + ".dat")).c_str());
  }
  return kOk;
}

}  // namespace

int runProject(const std::vector<std::string>& args) {
  bool quiet = false, help = false, verbose = false;
  std::optional<std::string> output, gif, gifWidth;
  ArgParser parser;
  parser.addSwitch("--quiet", &quiet);
  parser.addSwitch("--verbose", &verbose);
  parser.addSwitch("--help", &help);
  parser.addSwitch("-h", &help);
  parser.addValue("-o", &output);
  parser.addValue("--output", &output);
  parser.addValue("--gif", &gif);
  parser.addValue("--gif-width", &gifWidth);
  std::vector<std::string> positional;
  std::string error;
  if (!parser.parse(args, positional, error)) {
    sayError(error);
    std::fputs(kHelp, stderr);
    return kUsage;
  }
  if (help) {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  if (positional.size() == 1 && positional[0] == "list") return list(quiet);
  if (positional.size() != 2 || positional[0] != "render") {
    sayError(positional.empty() ? "project needs 'list' or 'render NAME'" : "unexpected arguments");
    std::fputs(kHelp, stderr);
    return kUsage;
  }
  const std::string& name = positional[1];
  int width = 200;
  if (gifWidth) {
    auto w = parseInteger(*gifWidth);
    if (!w || *w < 64 || *w > 640) {
      sayError("--gif-width must be a whole number from 64 to 640, not '" + *gifWidth + "'");
      return kUsage;
    }
    width = static_cast<int>(*w);
  }

  startSession({verbose, quiet});
  ProjectManager& store = ProjectManager::sharedManager();
  store.customClass = &FaceProject::itemClass();
  if (!paths::isSingleComponent(name) || !store.projectExists(name)) {
    sayError("no saved project named '" + name + "' (see 'fyrnel-cli project list')");
    return kFailure;
  }
  MovieRequest request;
  request.output = output ? fs::path(*output) : fs::path(name + ".mp4");
  if (gif) request.gif = fs::path(*gif);
  request.gifWidth = width;
  request.quiet = quiet;
  if (!checkOutputPath(request.output) || (request.gif && !checkOutputPath(*request.gif))) return kFailure;
  if (!startRendering()) return kFailure;

  auto item = std::dynamic_pointer_cast<FaceProject>(store.loadProject(name));
  if (!item || !item->prj) {
    sayError("project '" + name + "' cannot be read (damaged or of another kind)");
    return kFailure;
  }
  applyProjectModes(*item->prj);
  if (item->prj->ar.size() < 2) {
    sayError("project '" + name + "' has fewer than two faces that can be loaded");
    return kTooFewFaces;
  }
  request.project = item->prj;
  return renderMovie(request);
}

}  // namespace fyrnel::cli
