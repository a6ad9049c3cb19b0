#pragma once
// The process-wide landmark model: dlib's 68-point shape predictor and its
// frontal face detector, loaded once from the resource folder's model.bundle.
#include <filesystem>
#include <string>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

namespace fyrnel {

struct LandmarkModel {
  std::filesystem::path modelLocation;         // .../model.bundle/model/main_clnf_general.txt
  // .../model.bundle/classifiers/haarcascade_frontalface_alt.xml: shipped and
  // logged with the model; the face itself is found by dlib's own HOG
  // detector, which is what the shape predictor was trained on.
  std::filesystem::path faceDetectorLocation;
  dlib::shape_predictor predictor;
  dlib::frontal_face_detector faceDetector;
};

// The loaded model, loading it on the first call; null when it could not be
// loaded (the reason is logged once).
LandmarkModel* landmarkModel();

// Why the model is not loaded, for the user: which file is missing and what
// provides it (the resource folder, or Debian's libdlib-data). Empty when it
// is loaded. Loads it first when that was not tried yet. Any thread.
std::string landmarkModelProblem();

// Where model.bundle points for the landmark model: the file itself, or, when
// it is a small text file, the path written on its first line (relative paths
// are taken from the file's folder). Symbolic links are followed, so a
// dangling one gives the file it points to.
std::filesystem::path resolveModelFile(const std::filesystem::path& location);

// Forgets the model so that the next use loads it again from the resource
// folder current then. For tests only.
void resetLandmarkModelForTesting();

}  // namespace fyrnel
