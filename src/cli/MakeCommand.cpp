// fyrnel-cli make: photos in, a morph video with music (and a GIF) out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/ArgParser.h"
#include "cli/CliSession.h"
#include "cli/CommandTables.h"
#include "cli/GivenPoints.h"
#include "cli/Interrupts.h"
#include "cli/Commands.h"
#include "cli/MovieOptions.h"
#include "cli/MusicOptions.h"
#include "cli/PhotoInput.h"
#include "cli/PhotoOrder.h"
#include "cli/ProjectModes.h"
#include "cli/Progress.h"
#include "detect/LandmarkModel.h"
#include "face/FaceBatch.h"
#include "face/FaceItem.h"
#include "face/PickedPhoto.h"
#include "face/SeriesExposure.h"
#include "face/SeriesZoom.h"
#include "platform/ImageCache.h"
#include "platform/JsonText.h"
#include "platform/Localize.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"

namespace fyrnel::cli {
namespace {
namespace fs = std::filesystem;

// The run's own folder inside the temporary folder (no other run shares it),
// removed with everything in it when the run ends. Empty when it cannot be made.
class RunFolder {
 public:
  // mkdtemp makes the folder and writes its unique name over the six X characters, so the template
  // has to be a modifiable string. dir_ is set only on success.
  RunFolder() {
    std::string tmpl = (paths::tempDir() / "make-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) dir_ = tmpl;
  }
  ~RunFolder() {
    std::error_code ec;
    // The error_code form reports a failed removal through ec, where the other form would throw
    // out of a destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// The face's photo and crop move from memory into files of the run's
// folder: a long list of photos then costs disk, not memory. Where a file
// cannot be written the picture stays in memory.
void keepPicturesInFiles(FaceItem& face, const std::filesystem::path& dir, std::size_t n) {
  if (dir.empty()) return;
  auto name = [&](const Image& picture, const char* what) {
    return dir / (std::to_string(n) + what + (picture.encodedFormat() == ImageFormat::Png ? ".png" : ".jpg"));
  };
  if (Image kept = face.sourcePicture.keptInFile(name(face.sourcePicture, "-photo"))) face.sourcePicture = kept;
  if (Image kept = face.cropImage.keptInFile(name(face.cropImage, "-crop"))) face.cropImage = kept;
}

// A missing option gives none and leaves `bad` alone; a wrong value gives none and sets it. As
// `bad` is never cleared here, several calls can share one flag and each prints its own message.
std::optional<float> seconds(const std::optional<std::string>& text, const char* option, bool& bad) {
  if (!text) return std::nullopt;
  auto v = parseNumber(*text);
  if (!v || *v <= 0 || *v > 60) {
    sayError(std::string(option) + " must be a number of seconds above 0 and at most 60, not '" + *text + "'");
    bad = true;
    return std::nullopt;
  }
  return static_cast<float>(*v);
}

// The music, the faces, then the project that uses them, into the documents
// folder: all of it, or none (the error says what could not be written where).
// Run once the movie is in place, so the project and the outputs are kept
// together; a stop asked for before the project's record is written keeps
// nothing.
std::optional<std::string> saveAsProject(const std::shared_ptr<Project>& project, const MorphSettings& settings,
                                         std::stop_token stop, std::optional<std::string>& savedAs) {
  const ProjectStore store(paths::documentsDir());
  std::filesystem::path musicCopy;
  if (project->music && !keepMusicWithProject(*project->music, &musicCopy)) return "the project was not saved";
  for (const FaceRef& face : project->faces) face->isBuiltIn = false;
  std::string error;
  std::optional<std::string> name;
  if (!store.saveWithFaces(*project, name, settings, &error, [&stop] { return stop.stop_requested(); })) {
    std::error_code ec;
    if (!musicCopy.empty()) std::filesystem::remove(musicCopy, ec);
    if (stop.stop_requested()) return "interrupted";
    return "the project could not be saved in " + store.folder().string() +
           (error.empty() ? std::string() : ": " + error);
  }
  savedAs = *name;
  return std::nullopt;
}

}  // namespace

int runMake(const std::vector<std::string>& args) {
  bool noLoop = false, saveProject = false, timings = false, json = false, align = false, noAlign = false,
       matchExposure = false;
  CommonOptions common;
  OutputOptions out;
  std::optional<std::string> mode, keep, transform, order, pointsFile, edge;
  MusicOptions music;
  ArgParser parser(*findCommand("make"));
  parser.addCommon(common);
  parser.addOutput(out);
  parser.addSwitch("--no-loop", &noLoop);
  parser.addSwitch("--save-project", &saveProject);
  parser.addSwitch("--timings", &timings);
  parser.addSwitch("--json", &json);
  parser.addValue("--mode", &mode);
  parser.addValue("--keep", &keep);
  parser.addValue("--transform", &transform);
  parser.addSwitch("--align", &align);
  parser.addSwitch("--no-align", &noAlign);
  parser.addValue("--edge", &edge);
  parser.addSwitch("--match-exposure", &matchExposure);
  parser.addValue("--order", &order);
  parser.addValue("--points", &pointsFile);
  music.addTo(parser);
  std::vector<std::string> given;
  if (int status = parseCommand(parser, args, given, common); status >= 0) return status;
  const bool quiet = common.quiet;
  if (given.empty()) {
    sayError("make needs photos");
    return kUsage;
  }
  const std::optional<Modes> chosenModes = modesOption(mode, Modes{FaceMode::WholePhoto, ScreenMode::Portrait});
  if (!chosenModes) return kUsage;
  const Modes modes = *chosenModes;
  bool bad = false;
  auto keepTime = seconds(keep, "--keep", bad);
  auto transTime = seconds(transform, "--transform", bad);
  MovieRequest request;
  if (const auto rule = existingOutputRule(common, ExistingOutput::Replace)) {
    request.existing = *rule;
  } else {
    bad = true;
  }
  if (takeOutputOptions(out, "fyrnel.mp4", request) != kOk) bad = true;
  else if (!checkFrameShape(request, modes.screenMode)) bad = true;
  if (align && noAlign) {
    sayError("--align and --no-align exclude each other");
    bad = true;
  }
  const std::optional<EdgeFill> edgeFill = edge ? parseEdgeFill(*edge) : EdgeFill{};
  if (!edgeFill) {
    sayError("--edge must be blur, inside or a colour (#rrggbb, black, white, grey), not '" + *edge + "'");
    bad = true;
  }
  if (order && *order != "given" && *order != "name" && *order != "date") {
    sayError("--order must be given, name or date, not '" + *order + "'");
    bad = true;
  }
  if (bad) return kUsage;
  auto expanded = expandPhotoArguments(given);
  if (!expanded) return kInput;
  if (order && !orderPhotos(*order, *expanded)) return kUsage;
  const std::vector<std::string>& photos = *expanded;
  std::optional<GivenPoints> givenPoints;
  if (pointsFile) {
    givenPoints = GivenPoints::read(*pointsFile);
    if (!givenPoints) return kInput;
  }

  MorphSettings settings = startSession({common.verbose, quiet});
  const InterruptWatch interrupts;
  request.stop = interrupts.token();
  std::optional<MusicSetting> musicSetting;
  if (int status = music.build(musicSetting); status != kOk) return status;
  if (musicSetting && (request.format.container == MovieContainer::Pictures ||
                       request.format.container == MovieContainer::Gif)) {
    say(quiet, std::string("warning: --music has no effect on ") +
                   (request.format.container == MovieContainer::Gif ? "a GIF" : "PNG frames") + "; no sound is written");
  }
  request.quiet = quiet;
  request.timings = timings;
  if (!checkMovieOutput(request) || (request.gif && !checkOutputPath(*request.gif))) return kFailure;
  // Every file the run reads: the photos, their lists, the points and the music.
  std::vector<fs::path> inputs(photos.begin(), photos.end());
  for (const std::string& list : listFilesOf(given)) inputs.push_back(list);
  if (pointsFile) inputs.push_back(*pointsFile);
  if (musicSetting && musicSetting->musicurl && musicSetting->musictype == 1) inputs.push_back(*musicSetting->musicurl);
  if (int status = checkOutputTargets(request, inputs); status != kOk) return status;

  settings.setFaceMode(modes.faceMode);
  settings.screenMode = modes.screenMode;
  if (keepTime) settings.keepTime = *keepTime;
  if (transTime) settings.transTime = *transTime;
  if (noLoop) settings.repeatMode = RepeatMode::EndOnLast;
  // A new project: its faces are aligned on their eyes unless asked not to.
  settings.face.alignEyes = !noAlign;
  if (edgeFill) settings.face.edge = *edgeFill;
  if (!startDetection() || !startRendering()) return kFailure;

  // Decoded pictures kept at once: a few are enough, as each face is decoded
  // for detection and then again only while it is drawn.
  const auto pictures = ImageCache::create(kJobImageCacheBytes);
  RunFolder runFolder;
  auto project = std::make_shared<Project>();
  project->screenmode = settings.screenMode;
  project->setFaceMode(settings.faceMode());
  project->aligneyes = settings.face.alignEyes;
  project->edge = settings.face.edge;
  project->matchexposure = matchExposure;
  project->music = musicSetting;
  auto detectStart = std::chrono::steady_clock::now();
  nlohmann::ordered_json used = nlohmann::ordered_json::array();
  {
    Progress progress("Detecting", static_cast<int>(photos.size()), "photos", quiet);
    // Faces are stored only together with their project (below), so an
    // interrupted or failed run leaves no face that no project uses.
    auto makeFace = [&](std::size_t i) -> PhotoFace {
      std::string reason;
      Image photo = readPhoto(photos[i], reason, pictures);
      if (!photo) return {nullptr, reason};
      const Image picked = pickedPhoto(photo);
      std::optional<mm> points = givenPoints ? givenPoints->forPhoto(photos[i]) : std::nullopt;
      if (points) {
        // Given in the upright photo's pixels; the face is made from the picked copy.
        const float sx = static_cast<float>(picked.width()) / static_cast<float>(photo.width());
        const float sy = static_cast<float>(picked.height()) / static_cast<float>(photo.height());
        for (int k = 0; k < 256; ++k) {
          points->x[k] *= sx;
          points->y[k] *= sy;
        }
      }
      FaceRef face = points ? FaceItem::prepareFromPoints(picked, *points, settings)
                            : FaceItem::prepareFromImage(picked, nullptr, settings);
      if (!face) return {nullptr, points ? "the given points cannot be used" : "no face was detected"};
      // Kept with a saved project: the application sorts by the date
      // taken and maps points to the photo's own pixels with it.
      face->origin = photoOriginOf(photos[i], photo);
      keepPicturesInFiles(*face, runFolder.dir(), i);
      return {face, {}};
    };
    auto takeFace = [&](std::size_t i, PhotoFace made) {
      if (made.face) {
        project->faces.push_back(made.face);
        used.push_back({{"photo", photos[i]}, {"used", true}});
      } else {
        progress.finish();
        sayError(photos[i] + ": " + made.problem + "; skipped");
        used.push_back({{"photo", photos[i]}, {"used", false}, {"reason", made.problem}});
      }
      progress.update(static_cast<int>(i + 1));
    };
    // A signal stops the photos as it stops the rest of the job.
    makeFacesInOrder(photos.size(), makeFace, takeFace, {.stop = interrupts.token()});
    // The movie needs no more of the model: its pages leave the process's memory.
    releaseLandmarkModelPages();
    progress.finish();
  }
  if (interrupts.interrupted()) {
    sayError("interrupted; nothing was written");
    return kFailure;
  }
  if (timings) {
    printTiming("detection",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - detectStart).count());
  }
  std::string summary = localized("%d faces detected in %d photos");
  for (std::size_t n : {project->faces.size(), photos.size()}) {
    if (auto pos = summary.find("%d"); pos != std::string::npos) summary.replace(pos, 2, std::to_string(n));
  }
  say(quiet, summary);
  if (project->faces.size() < 2) {
    sayError("at least two faces are needed for a morph");
    return kInput;
  }
  fitSeriesInside(project->faces, settings);
  evenSeriesExposure(project->faces, project->matchexposure, settings);

  std::optional<std::string> savedAs;
  if (saveProject) {
    request.alongside = [project, settings, &savedAs](std::stop_token stop) {
      return saveAsProject(project, settings, stop, savedAs);
    };
  }
  request.project = project;
  request.settings = settings;
  MovieSummary written;
  request.summary = &written;
  const int status = renderMovie(request);
  if (status != kOk) return status;
  if (savedAs) say(quiet, "Saved as project " + *savedAs);
  if (!json) return status;

  auto fileSize = [](const std::filesystem::path& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    return ec ? std::uintmax_t{0} : size;
  };
  nlohmann::ordered_json report;
  report["movie"] = {{"path", request.output.string()}, {"size", fileSize(request.output)},
                     {"seconds", written.seconds}, {"frames", written.frames},
                     {"width", written.width}, {"height", written.height}};
  report["gif"] = request.gif ? nlohmann::ordered_json{{"path", request.gif->string()}, {"size", fileSize(*request.gif)}}
                              : nlohmann::ordered_json(nullptr);
  report["project"] = savedAs ? nlohmann::ordered_json(*savedAs) : nlohmann::ordered_json(nullptr);
  report["photos"] = std::move(used);
  return printReport(jsonText(report));
}

}  // namespace fyrnel::cli
