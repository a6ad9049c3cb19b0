// fyrnel-cli sample [1|2]: the built-in samples.
#include <cstdio>

#include "cli/ArgParser.h"
#include "cli/CliSession.h"
#include "cli/CommandTables.h"
#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "cli/MovieOptions.h"
#include "cli/MusicOptions.h"
#include "cli/ProjectModes.h"
#include "cli/Progress.h"
#include "face/SampleFaces.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"

namespace fyrnel::cli {
namespace {


constexpr const char* kSampleProject = stored::kSampleProjectName;

// Builds the project in memory, with no store involved. The caller's settings are changed through
// the reference, so the movie is rendered in the modes the faces were loaded with.
std::shared_ptr<Project> sampleOne(MorphSettings& settings) {
  settings.setFaceMode(FaceMode::WholePhoto);
  settings.screenMode = ScreenMode::Portrait;
  auto project = std::make_shared<Project>();
  // Cropped as the application's sample is (the project's own edge fill).
  settings.face.edge = project->edge;
  // The modes and edge fill above must be set first, because the faces are loaded with these
  // settings. The project is then given the same modes so that the two agree.
  project->faces = loadSampleFaces(settings, nullptr, nullptr);
  project->screenmode = ScreenMode::Portrait;
  project->setFaceMode(FaceMode::WholePhoto);
  project->music = builtInTrack("A02_Landra's Dream.mp4");
  return project;
}

// Loads a stored project from the resource folder, not from the user's documents. Null means it
// could not be loaded, and runSample() reports that. The settings are replaced by those
// applyProjectModes() returns, which match the new crops.
std::shared_ptr<Project> sampleTwo(MorphSettings& settings) {
  auto project = ProjectStore(paths::resourceDir() / stored::kSampleProjectBundle).load(kSampleProject, settings);
  if (!project) return nullptr;
  settings = applyProjectModes(*project, settings);
  project->music = builtInTrack("A06_Morning Snowflake.mp4");
  return project;
}

}  // namespace

int runSample(const std::vector<std::string>& args) {
  CommonOptions common;
  OutputOptions out;
  ArgParser parser(*findCommand("sample"));
  parser.addCommon(common);
  parser.addOutput(out);
  std::vector<std::string> positional;
  if (int status = parseCommand(parser, args, positional, common); status >= 0) return status;
  int which = 1;
  if (positional.size() > 1 || (positional.size() == 1 && positional[0] != "1" && positional[0] != "2")) {
    sayError("sample takes 1 or 2");
    return kUsage;
  }
  // With no argument the value stays 1; the check above has already refused anything but "1" or
  // "2".
  if (positional.size() == 1) which = positional[0] == "2" ? 2 : 1;
  MovieRequest request;
  if (int status = takeOutputOptions(out, "fyrnel.mp4", request); status != kOk) return status;
  request.quiet = common.quiet;
  const bool quiet = common.quiet;

  request.settings = startSession({common.verbose, quiet});
  // Sample 1 has a fixed mode, while sample 2 has its mode read from the stored record, before any
  // faces are loaded. If no mode can be read, the shape check is skipped here and the run goes on
  // to the load below.
  const std::optional<ScreenMode> mode =
      which == 1 ? std::optional(ScreenMode::Portrait)
                 : ProjectStore(paths::resourceDir() / stored::kSampleProjectBundle).screenMode(kSampleProject);
  if (mode && !checkFrameShape(request, *mode)) return kUsage;
  const InterruptWatch interrupts;
  request.stop = interrupts.token();
  if (!checkMovieOutput(request) || (request.gif && !checkOutputPath(*request.gif))) return kFailure;
  if (int status = checkOutputTargets(request, {}); status != kOk) return status;
  if (!startRendering()) return kFailure;
  // Both builders change request.settings through a reference, so the renderer later sees the same
  // modes as the crops.
  request.project = which == 1 ? sampleOne(request.settings) : sampleTwo(request.settings);
  // The null test must stay first, as sampleTwo() can return null. Two faces are the least
  // accepted, as for saved projects.
  if (!request.project || request.project->faces.size() < 2) {
    sayError(std::string("the built-in sample ") + (which == 1 ? "faces are" : "project is") +
             " missing from " + paths::resourceDir().string() +
             " (the build makes them from resources/photos)");
    return kFailure;
  }
  // Missing music is not a failure: the user is told, unless quiet, and the movie is made silent.
  if (!request.project->music) say(quiet, "The built-in music is missing; the sample is rendered without music.");
  say(quiet, "Sample " + std::to_string(which) + ": " + std::to_string(request.project->faces.size()) + " faces");
  return renderMovie(request);
}

}  // namespace fyrnel::cli
