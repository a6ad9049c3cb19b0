#pragma once
// The process-wide landmark model: dlib's 68-point shape predictor and its
// frontal face detector, loaded once from the resource folder's model.bundle
// and shared by every detection. They are read from the model file made from
// the .dat in the cache folder (ModelCache.h): made on the first run, mapped
// into memory by the others.
//
// Threads: landmarkModel() may be called from any thread; the first call
// loads, the others wait for it (also when the load runs on the worker that
// startLoadingLandmarkModel started: a detection that comes early waits for it). The model is never changed after loading
// (until resetLandmarkModelForTesting, which no detection may overlap):
// predictor is used through its const call by any number of threads at once;
// faceDetector keeps scan state while it runs, so it is only ever copied,
// and each search runs on its own copy.
#include <filesystem>
#include <functional>
#include <string>

#include <memory>

#include <dlib/image_processing/frontal_face_detector.h>

#include "detect/ModelCache.h"
#include "detect/ShapeForest.h"

namespace fyrnel {

struct LandmarkModel {
  // .../model.bundle/model/main_clnf_general.txt. Faces are found by dlib's
  // own HOG detector, whose boxes are what the shape predictor was trained on.
  std::filesystem::path modelLocation;
  std::shared_ptr<const ModelFile> file;  // holds what predictor reads
  ShapeForest predictor;
  dlib::frontal_face_detector faceDetector;
};

// The loaded model, loading it on the first call; null when it could not be
// loaded (the reason is logged once).
const LandmarkModel* landmarkModel();

// Starts loading the model on a worker thread of its own and returns at once.
// The model is loaded once: a call while it loads, or after, only reports the
// outcome. `loaded`, when given, runs on a worker once the load is over.
// The worker is joined when the process ends. Any thread.
void startLoadingLandmarkModel(std::function<void(bool loaded)> loaded = {});

// True once the model has been loaded or has failed to load; never waits.
// Any thread.
bool landmarkModelSettled();
// Why the model is not loaded, for the user: which file is missing and what
// provides it (the resource folder, or Debian's libdlib-data). Empty when it
// is loaded. Loads it first when that was not tried yet. Any thread.
std::string landmarkModelProblem();

// Where model.bundle points for the landmark model: the file itself, or, when
// it is a small text file, the path written on its first line (relative paths
// are taken from the file's folder). Symbolic links are followed, so a
// dangling one gives the file it points to.
std::filesystem::path resolveModelFile(const std::filesystem::path& location);

// Gives the model's pages back to the page cache (ModelFile::releasePages):
// after a batch of detections the process's resident memory falls by the
// model's size. Any thread, also while others detect.
void releaseLandmarkModelPages();

// Forgets the model so that the next use loads it again from the resource
// folder current then. For tests only.
void resetLandmarkModelForTesting();

}  // namespace fyrnel
