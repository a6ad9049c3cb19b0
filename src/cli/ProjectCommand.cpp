// fyrnel-cli project list | render NAME
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/ArgParser.h"
#include "cli/CliSession.h"
#include "cli/CommandTables.h"
#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "cli/MovieOptions.h"
#include "cli/ProjectModes.h"
#include "cli/Progress.h"
#include "platform/JsonText.h"
#include "platform/KeyedArchive.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"
#include "project/ProjectSummary.h"
#include "project/ProjectStore.h"

namespace fyrnel::cli {
namespace {
namespace fs = std::filesystem;


// The error_code form of last_write_time() makes a missing file give "-" rather than an exception,
// and printProjectsJson() tests for that same text. File clock and time_t may count from different
// epochs, hence the conversion through the system clock. The buffer must hold the longest format
// used: "2024-05-01T09:30:00+0200" takes 24 of the 48 bytes, plus the closing zero.
std::string lastChange(const fs::path& file, const char* format = "%Y-%m-%d %H:%M") {
  std::error_code ec;
  auto t = fs::last_write_time(file, ec);
  if (ec) return "-";
  std::time_t tt = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
  std::tm local{};
  localtime_r(&tt, &local);
  char buf[48];
  std::strftime(buf, sizeof buf, format, &local);
  return buf;
}

// The list as JSON, numbers as numbers: the summary file (N.inf) read directly.
void printProjectsJson(const ProjectStore& store, const std::vector<std::string>& names) {
  // Started as an array so that a store without projects prints [] and not null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const std::string& name : names) {
    // The nulls come first so that an entry whose summary cannot be read still has the same keys,
    // in the same order.
    nlohmann::ordered_json entry = {{"name", name}, {"photos", nullptr}, {"seconds", nullptr}, {"length", nullptr}};
    std::optional<ProjectSummary> info;
    if (auto archive = KeyedUnarchiver::fromFile(store.folder() / (name + "." + stored::kProjectSummaryExt))) info = ProjectSummary::initWithCoder(*archive);
    if (info) {
      entry["photos"] = info->np;
      entry["seconds"] = info->fd;
    }
    // Looked up apart from the numbers above, so "length" can be null while "seconds" is set, or
    // the other way round.
    if (auto text = store.summary(name)) entry["length"] = (*text)["duration"];
    const std::string changed = lastChange(store.folder() / (name + "." + stored::kProjectRecordExt), "%Y-%m-%dT%H:%M:%S%z");
    entry["lastChange"] = changed == "-" ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(changed);
    out.push_back(std::move(entry));
  }
  printJson(jsonText(out));
}

// The JSON branch comes before the empty check: a script then gets an empty array, where a person
// gets a sentence. Neither case is an error.
int list(bool quiet, bool json) {
  startSession({false, quiet});
  const ProjectStore store(paths::documentsDir());
  auto names = store.list();
  if (json) {
    printProjectsJson(store, names);
    return kOk;
  }
  if (names.empty()) {
    say(quiet, "No saved projects in " + store.folder().string());
    return kOk;
  }
  std::printf("%-24s %-10s %-7s %s\n", "NAME", "PHOTOS", "LENGTH", "LAST CHANGE");
  for (const std::string& name : names) {
    auto info = store.summary(name);
    std::string photos = info ? (*info)["photo"] : "-";
    std::string length = info ? (*info)["duration"] : "-";
    // The widths pad but do not cut, so a name over 24 characters pushes its row to the right.
    // Only the shown name goes through printableName(); the file path needs the name as stored.
    std::printf("%-24s %-10s %-7s %s\n", printableName(name).c_str(), photos.c_str(), length.c_str(),
                lastChange(store.folder() / (name + "." + stored::kProjectRecordExt)).c_str());
  }
  return kOk;
}

}  // namespace

// Runs the cheap checks (arguments, name, frame shape, output paths) before loading and cropping
// faces, so a mistake is reported early. Bad usage returns kUsage, an absent or unreadable project
// kInput, and an output or rendering setup that fails kFailure.
int runProject(const std::vector<std::string>& args) {
  CommonOptions common;
  OutputOptions out;
  bool json = false;
  ArgParser parser(*findCommand("project"));
  parser.addCommon(common);
  parser.addOutput(out);
  parser.addSwitch("--json", &json);
  std::vector<std::string> positional;
  // A negative status means carry on; zero or more is the final exit status, so zero ends the
  // command here too.
  if (int status = parseCommand(parser, args, positional, common); status >= 0) return status;
  const bool quiet = common.quiet;
  if (positional.size() == 1 && positional[0] == "list") return list(quiet, json);
  if (positional.size() != 2 || positional[0] != "render") {
    sayError(positional.empty() ? "project needs 'list' or 'render NAME'" : "unexpected arguments");
    return kUsage;
  }
  const std::string& name = positional[1];
  MovieRequest request;
  if (int status = takeOutputOptions(out, fs::path(name + ".mp4"), request); status != kOk) return status;
  request.quiet = quiet;

  const MorphSettings settings = startSession({common.verbose, quiet});
  const ProjectStore store(paths::documentsDir());
  // The component check stands first, so exists() is not asked about a name that fails it. The
  // same name is joined to the store's folder below.
  if (!paths::isSingleComponent(name) || !store.exists(name)) {
    sayError("no saved project named '" + printableName(name) + "' (see 'fyrnel-cli project list')");
    return kInput;
  }
  // The record names the screen mode: --size is checked against it before the
  // faces are loaded and cropped (the older form is checked once loaded).
  if (const auto mode = store.screenMode(name); mode && !checkFrameShape(request, *mode)) return kUsage;
  // Declared at function level so that the watch lasts through loading and rendering; the request
  // holds its stop token.
  const InterruptWatch interrupts;
  request.stop = interrupts.token();
  if (!checkMovieOutput(request) || (request.gif && !checkOutputPath(*request.gif))) return kFailure;
  const fs::path& docs = store.folder();
  // The project's own three files are passed along because a movie written over one of them would
  // destroy the project being rendered.
  if (int status = checkOutputTargets(request, {docs / (name + "." + stored::kProjectRecordExt), docs / (name + "." + stored::kProjectCoverExt), docs / (name + "." + stored::kProjectSummaryExt)}); status != kOk) {
    return status;
  }
  if (!startRendering()) return kFailure;

  std::shared_ptr<Project> project = store.load(name, settings);
  if (!project) {
    sayError("project '" + printableName(name) + "' cannot be read (damaged or of another kind)");
    return kInput;
  }
  // Only a notice: the run goes on with the faces that were loaded.
  if (project->storedFaces > kMaxProjectFaces) {
    sayError("project '" + printableName(name) + "' names " + std::to_string(project->storedFaces) +
             " faces; only the first " + std::to_string(kMaxProjectFaces) + " are used");
  }
  // A face whose stored files are gone or damaged decodes as an empty record.
  std::vector<FaceRef> usable;
  // Taken before the list is replaced, so that messages count positions in the loaded list, such
  // as face 3 of 5, even after earlier ones were dropped.
  const std::size_t total = project->faces.size();
  for (std::size_t i = 0; i < total; ++i) {
    const FaceRef& face = project->faces[i];
    if (face && face->sourcePicture) {
      usable.push_back(face);
    } else {
      sayError("project '" + printableName(name) + "': face " + std::to_string(i + 1) + " of " + std::to_string(total) +
               " cannot be loaded (its files are missing or damaged); left out");
    }
  }
  // Must come before applyProjectModes(), which fits and evens the exposure over the whole list;
  // faces without a picture have to be gone by then.
  project->faces = std::move(usable);
  request.settings = applyProjectModes(*project, settings);
  // Counted after the unusable faces are dropped: a project of five with four damaged ends here.
  if (project->faces.size() < 2) {
    sayError("project '" + printableName(name) + "' has fewer than two faces that can be loaded");
    return kInput;
  }
  request.project = project;
  return renderMovie(request);
}

}  // namespace fyrnel::cli
