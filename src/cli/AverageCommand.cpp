// fyrnel-cli average: the average (composite) face of several photos.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "cli/ArgParser.h"
#include "cli/CliSession.h"
#include "cli/CommandTables.h"
#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "cli/MovieOptions.h"
#include "cli/PhotoInput.h"
#include "cli/ProjectModes.h"
#include "cli/Progress.h"
#include "face/FaceBatch.h"
#include "face/FaceItem.h"
#include "platform/ImageCache.h"
#include "platform/StagedFile.h"
#include "render/AverageFace.h"

namespace fyrnel::cli {
namespace {
namespace fs = std::filesystem;


// The dot stays in the result: "Face.JPG" gives ".jpg", and a name without an extension gives an
// empty text. The cast to unsigned char matters because tolower is undefined for negative values
// other than EOF.
std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// All or nothing: "2,0,1.5" gives three weights, while "1,,2", "1," and an empty text fail because
// parseNumber refuses an empty piece. A successful result therefore has at least one entry.
std::optional<std::vector<double>> parseWeights(const std::string& text) {
  std::vector<double> out;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    auto v = parseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!v || *v < 0) return std::nullopt;
    out.push_back(*v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

// Checks the options, the output name and the weights before the landmark model is loaded, so a
// usage error costs no detection. The output is written last, from a picture already encoded in
// memory.
int runAverage(const std::vector<std::string>& args) {
  CommonOptions common;
  std::optional<std::string> output, mode, weightText;
  ArgParser parser(*findCommand("average"));
  parser.addCommon(common);
  parser.addValue("-o", &output);
  parser.addValue("--output", &output);
  parser.addValue("--mode", &mode);
  parser.addValue("--weights", &weightText);
  std::vector<std::string> given;
  if (int status = parseCommand(parser, args, given, common); status >= 0) return status;
  // --help has already returned through parseCommand, so asking for help needs neither photos nor
  // -o.
  if (given.empty() || !output) {
    sayError(given.empty() ? "average needs photos" : "average needs -o FILE");
    return kUsage;
  }
  // Headshot unless told otherwise.
  const std::optional<Modes> chosenModes = modesOption(mode, Modes{FaceMode::Headshot, ScreenMode::Square});
  if (!chosenModes) return kUsage;
  const Modes modes = *chosenModes;
  const fs::path out(*output);
  const std::string ext = lowerExtension(out);
  if (ext != ".jpg" && ext != ".jpeg" && ext != ".png") {
    sayError(out.string() + ": give a name ending in .jpg, .jpeg or .png");
    return kUsage;
  }
  // Folders and lists are expanded before the weights are counted: a folder of three photos needs
  // three weights.
  auto expanded = expandPhotoArguments(given);
  if (!expanded) return kInput;
  const std::vector<std::string>& photos = *expanded;
  // Empty means that no weights were given. The code below tests this to decide whether a photo
  // without a face is skipped or ends the run.
  std::vector<double> weights;
  if (weightText) {
    auto w = parseWeights(*weightText);
    if (!w) {
      sayError("--weights must be numbers of at least 0 separated by commas, not '" + *weightText + "'");
      return kUsage;
    }
    if (w->size() != photos.size()) {
      sayError("--weights gives " + std::to_string(w->size()) + " weights for " + std::to_string(photos.size()) +
               " photos");
      return kUsage;
    }
    weights = *w;
  }

  MorphSettings settings = startSession({common.verbose, common.quiet});
  settings.setFaceMode(modes.faceMode);
  settings.screenMode = modes.screenMode;
  const auto rule = existingOutputRule(common, ExistingOutput::Replace);
  if (!rule) return kUsage;
  if (!checkOutputPath(out)) return kFailure;
  MovieRequest targets;
  targets.output = out;
  targets.existing = *rule;
  // The list files are read as well as the photos, so both go into the check against the output.
  std::vector<fs::path> reads(photos.begin(), photos.end());
  for (const std::string& list : listFilesOf(given)) reads.push_back(list);
  if (checkOutputTargets(targets, reads) != kOk) return kFailure;
  const InterruptWatch interrupts;
  if (!startDetection()) return kFailure;

  std::vector<FaceRef> faces;
  std::vector<double> faceWeights;
  {
    Progress progress("Detecting", static_cast<int>(photos.size()), "photos", common.quiet);
    const auto pictures = ImageCache::create(kJobImageCacheBytes);
    auto makeFace = [&](std::size_t i) -> PhotoFace {
      std::string reason;
      Image photo = readPhoto(photos[i], reason, pictures);
      if (!photo) return {nullptr, reason};
      FaceRef face = FaceItem::prepareFromImage(pickedPhoto(photo), nullptr, settings);
      return face ? PhotoFace{face, {}} : PhotoFace{nullptr, "no face was detected"};
    };
    // Stopped by a photo a weighted blend cannot do without, or by a signal.
    std::stop_source stop;
    // Joins the signal's token to the local stop source, so that one token covers both reasons to
    // stop. If the signal came earlier, the callback runs at once. It refers to stop and must be
    // declared after it, to be destroyed first.
    std::stop_callback interrupted(interrupts.token(), [&stop] { stop.request_stop(); });
    bool failed = false;
    // Keeps faces and faceWeights in step: a weight is added only together with its face, taken at
    // the photo's own index. Without weights, five photos with one failure give an average of four
    // faces; with weights, the same failure ends the run.
    auto takeFace = [&](std::size_t i, PhotoFace made) {
      if (!made.face) {
        progress.finish();
        // A weighted blend is of the photos given: none may be left out.
        sayError(photos[i] + ": " + made.problem + (weights.empty() ? "; skipped" : ""));
        if (!weights.empty()) {
          failed = true;
          stop.request_stop();
        }
      } else {
        faces.push_back(made.face);
        if (!weights.empty()) faceWeights.push_back(weights[i]);
      }
      progress.update(static_cast<int>(i + 1));
    };
    makeFacesInOrder(photos.size(), makeFace, takeFace, {.stop = stop.get_token()});
    // A stopped run may hold only some of the faces, so both cases must leave before averaging. A
    // failed photo has already had its message in takeFace.
    if (failed) return kFailure;
    if (interrupts.interrupted()) {
      sayError("interrupted; nothing was written");
      return kFailure;
    }
    progress.finish();
  }
  if (faces.empty()) {
    sayError("no face was detected on any photo");
    return kInput;
  }
  std::string error;
  // hardware_concurrency may return 0 when the count is unknown; at least one worker is asked for.
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  auto average = averageFaces(faces, faceWeights, workers, &error);
  if (!average) {
    sayError("the average face cannot be made: " + error);
    return kFailure;
  }
  std::vector<std::uint8_t> bytes;
  const std::vector<int> params = ext == ".png" ? std::vector<int>{} : std::vector<int>{cv::IMWRITE_JPEG_QUALITY, 95};
  // The picture is encoded in memory before the staged file is created, so an encoding failure
  // leaves no file to clear up. ".jpeg" also goes through the ".jpg" encoder.
  if (!cv::imencode(ext == ".png" ? ".png" : ".jpg", average->pixels, bytes, params)) {
    sayError(out.string() + ": the picture cannot be encoded");
    return kFailure;
  }
  auto staged = StagedFile::create(out, error);
  // The steps depend on this order, and the chain ends at the first that fails, so the message
  // carries that step's error. The output rule is applied at the commit.
  if (!staged || !staged->write(bytes, error) || !staged->finish(error) || !commitOutput(*staged, *rule, error)) {
    sayError(out.string() + ": cannot be written: " + error);
    return kFailure;
  }
  say(common.quiet, "Wrote the average of " + std::to_string(faces.size()) + " faces to " + out.string());
  return kOk;
}

}  // namespace fyrnel::cli
