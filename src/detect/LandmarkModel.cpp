#include "detect/LandmarkModel.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "detect/LandmarkDetector.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// A pointer file is a line of text; the model itself is tens of megabytes.
constexpr std::uintmax_t kPointerFileLimit = 4096;

// `mutex` is held for the whole of a load, so every user that comes during
// it waits; `settled` turns true (under it) when the load is over, and may be
// read without it. `loader` is the worker startLoadingLandmarkModel started
// (guarded by loaderMutex); its future is kept so that the worker is joined
// before the state goes at exit.
struct ModelState {
  std::mutex mutex;
  bool attempted = false;
  std::unique_ptr<LandmarkModel> model;
  std::string problem;
  std::atomic<bool> settled{false};
  std::mutex loaderMutex;
  std::future<void> loader;  // last: joined before the rest goes
};

ModelState& state() {
  static ModelState s;
  return s;
}

bool looksLikeText(const std::string& s) {
  for (unsigned char c : s) {
    if (c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t')) return false;
  }
  return true;
}

}  // namespace

fs::path resolveModelFile(const fs::path& given) {
  std::error_code ec;
  // A link is followed by hand so that a dangling one still names its target.
  fs::path location = given;
  // The limit of 8 hops ends a cycle of links. A relative target counts from the link's own
  // folder: /a/b/m pointing to ../c/m becomes /a/b/../c/m.
  for (int hops = 0; hops < 8 && fs::is_symlink(location, ec); ++hops) {
    fs::path target = fs::read_symlink(location, ec);
    if (ec) break;
    location = target.is_relative() ? location.parent_path() / target : target;
  }
  auto size = fs::file_size(location, ec);
  // A missing target also ends here, through ec, and its path is returned so that the caller can
  // name it in the message.
  if (ec || size > kPointerFileLimit) return location;
  std::ifstream in(location, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!looksLikeText(text)) return location;
  std::string line;
  // Looks for the first line that is neither blank nor a # comment, with trailing blanks cut off.
  // For "# note", an empty line and "x.dat " it stops with "x.dat"; if no line qualifies, line
  // ends up empty and the file itself is the answer.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (!line.empty() && line.front() != '#') break;
    line.clear();
    start = end + 1;
  }
  if (line.empty()) return location;
  fs::path target(line);
  if (target.is_relative()) target = location.parent_path() / target;
  return target;
}

const LandmarkModel* landmarkModel() {
  ModelState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.attempted) return s.model.get();
  s.attempted = true;
  // Whatever the outcome, the load is over when this returns.
  struct Settle {
    std::atomic<bool>& flag;
    ~Settle() { flag.store(true); }
  } settle{s.settled};

  auto model = std::make_unique<LandmarkModel>();
  fs::path resources = paths::resourceDir();
  model->modelLocation = resources.string() + "/model.bundle/model/main_clnf_general.txt";
  debugLine("model_location = %s", model->modelLocation.c_str());

  std::error_code ec;
  if (!fs::is_directory(resources, ec)) {
    s.problem = "the resource folder " + resources.string() + " is missing (Fyrnel is not completely installed)";
    logLine("landmark model: resource folder %s not found; no faces can be detected", resources.c_str());
    return nullptr;
  }
  if (!fs::exists(fs::symlink_status(model->modelLocation, ec))) {
    s.problem = "the resource folder " + resources.string() +
                " has no model.bundle/model/main_clnf_general.txt (Fyrnel is not completely installed)";
    logLine("landmark model: %s not found; no faces can be detected", model->modelLocation.c_str());
    return nullptr;
  }
  fs::path file = resolveModelFile(model->modelLocation);
  if (!fs::is_regular_file(file, ec)) {
    s.problem = "the landmark model " + file.string() +
                " is missing (it comes with Debian's package libdlib-data)";
    logLine("landmark model: %s not found; no faces can be detected", file.c_str());
    return nullptr;
  }
  // The model file goes into the user's cache folder; where that cannot be
  // written, into this run's work folder.
  std::string why;
  model->file = loadModelCache(file, paths::cacheDir(), &why);
  if (!model->file) {
    logLine("landmark model: %s; made for this run only", why.c_str());
    model->file = loadModelCache(file, paths::tempDir(), &why);
  }
  if (!model->file) {
    s.problem = "the landmark model " + file.string() + " cannot be loaded (damaged; reinstall libdlib-data)";
    logLine("landmark model: cannot load %s: %s", file.c_str(), why.c_str());
    return nullptr;
  }
  model->predictor = model->file->predictor();
  model->faceDetector = model->file->faceDetector();
  if (model->predictor.numParts() != 68) {
    s.problem = "the landmark model " + file.string() + " is not dlib's 68-point model";
    logLine("landmark model: %s has %lu points, not 68", file.c_str(),
            static_cast<unsigned long>(model->predictor.numParts()));
    return nullptr;
  }
  s.model = std::move(model);
  return s.model.get();
}

bool loadLandmarkModel() { return landmarkModel() != nullptr; }

void startLoadingLandmarkModel(std::function<void(bool loaded)> loaded) {
  ModelState& s = state();
  std::lock_guard lock(s.loaderMutex);
  if (s.loader.valid() && s.loader.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    // A load is running: the caller hears of it as soon as it is over.
    if (loaded) {
      s.loader = std::async(std::launch::async, [previous = std::move(s.loader), loaded]() mutable {
        previous.wait();
        loaded(landmarkModel() != nullptr);
      });
    }
    return;
  }
  s.loader = std::async(std::launch::async, [loaded] {
    const bool ok = landmarkModel() != nullptr;
    if (loaded) loaded(ok);
  });
}

bool landmarkModelSettled() { return state().settled.load(); }

std::string landmarkModelProblem() {
  // Has to return before the lock below is taken, since it locks the same mutex and std::mutex is
  // not recursive.
  landmarkModel();
  ModelState& s = state();
  std::lock_guard lock(s.mutex);
  return s.model ? std::string() : s.problem;
}

void releaseLandmarkModelPages() {
  ModelState& s = state();
  if (!s.settled.load()) return;
  std::lock_guard lock(s.mutex);
  if (s.model && s.model->file) s.model->file->releasePages();
}

void resetLandmarkModelForTesting() {
  ModelState& s = state();
  {
    std::lock_guard loaderLock(s.loaderMutex);
    if (s.loader.valid()) s.loader.wait();
  }
  std::lock_guard lock(s.mutex);
  s.attempted = false;
  s.settled.store(false);
  s.model.reset();
  s.problem.clear();
}

}  // namespace fyrnel
