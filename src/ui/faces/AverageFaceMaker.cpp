/*
 * Averages copies of the project's faces on a worker and adds the result as a new face. start()
 * creates a Run shared by both threads: the worker writes its fraction and reads its cancel flag,
 * while a timer on the main thread shows the fraction. The worker builds and stores the face, then
 * posts to finish(), which alone touches the document. Cancelling only raises the flag, so every
 * outcome still passes through finish() as long as the maker lives.
 */
#include "faces/AverageFaceMaker.h"

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <thread>

#include "document/ProjectDocument.h"
#include "face/FacePoints.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "render/AverageFace.h"
#include "widgets/Alert.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"

namespace {
// The average's share of the progress; storing the new face is the rest.
constexpr float kAveragingShare = 0.9f;
// Landmarks 0..65 and the two eye centres, as averaged.
constexpr int kAveragedPoints = 68;
}  // namespace

AverageFaceMaker::AverageFaceMaker(QWidget* host, ProjectDocument& document, QObject* parent)
    : QObject(parent), host_(host), doc_(document) {}

AverageFaceMaker::~AverageFaceMaker() {
  // The worker holds its own reference to the Run, so the flag stays valid after the maker is
  // gone.
  if (running_) running_->cancel = true;
}

fyrnel::FaceRef AverageFaceMaker::faceFromAverage(const cv::Mat& pixels, const std::vector<cv::Point2f>& landmarks,
                                                  const fyrnel::MorphSettings& settings) {
  // The loop below reads exactly 68 landmarks, so a shorter list has to be turned away here.
  if (pixels.empty() || static_cast<int>(landmarks.size()) < kAveragedPoints) return nullptr;
  fyrnel::mm points;
  std::memset(&points, 0, sizeof points);
  for (int k = 0; k < kAveragedPoints; ++k) {
    points.x[k] = landmarks[static_cast<std::size_t>(k)].x;
    points.y[k] = landmarks[static_cast<std::size_t>(k)].y;
  }
  fyrnel::addForeheadPoints(points);
  // Checked after the forehead points are added, so that those are covered as well as the copied
  // landmarks.
  if (!fyrnel::landmarksAreFinite(points)) return nullptr;
  auto face = std::make_shared<fyrnel::FaceItem>();
  face->sourcePicture = fyrnel::Image::fromPixelsAsJpeg(pixels, 0.95);
  if (!face->sourcePicture) return nullptr;
  face->sourcePoints = points;
  face->cropRatioScale = 1.0f;
  face->keepTime = settings.keepTime;
  face->transformTime = settings.transTime;
  face->adjustRatio(settings.face.cropRatio, settings.screenMode, settings.face);
  return face;
}

void AverageFaceMaker::start() {
  if (running_ || !host_) return;
  if (doc_.faceCount() < 2) {
    Alert::show(host_, ui::L("Average face"), ui::L("Load at least 2 faces to make their average face."),
                {ui::L("OK")});
    return;
  }
  // Copies: the worker reads faces nobody changes meanwhile.
  std::vector<fyrnel::FaceRef> faces;
  for (const fyrnel::FaceRef& face : doc_.faces()) {
    if (face) faces.push_back(std::make_shared<fyrnel::FaceItem>(*face));
  }
  const fyrnel::MorphSettings settings = doc_.settings();
  auto run = std::make_shared<Run>();
  running_ = run;
  progress_ = ProgressOverlay::show(host_, ui::L("Making the average face"));
  progress_->setFraction(0);
  QPointer<AverageFaceMaker> self(this);
  progress_->setCancelAction([self] {
    if (self) self->cancel();
  });
  // The fraction is shown as the main loop goes by.
  auto* poll = new QTimer(progress_);
  QPointer<ProgressOverlay> shown(progress_);
  connect(poll, &QTimer::timeout, progress_, [shown, run] {
    if (shown) shown->setFraction(run->fraction.load());
  });
  poll->start(100);

  fyrnel::dispatch::postGlobal([self, run, faces, settings] {
    std::string error;
    const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Averaging at 0.5 shows as 0.45, and the bar rests at 0.9 while the face is stored. The
    // callback answers false once cancel is set.
    auto average = fyrnel::averageFaces(faces, {}, workers, &error, [run](float fraction) {
      run->fraction = kAveragingShare * fraction;
      return !run->cancel.load();
    });
    fyrnel::FaceRef face;
    if (average && !run->cancel) {
      face = faceFromAverage(average->pixels, average->landmarks, settings);
      if (!face) error = "the average has no usable face";
      // Into the face gallery, as a detected face is.
      else if (!face->saveToFile(settings.face)) {
        // Without a face, finish() takes the alert path with this text.
        error = "it could not be stored in the documents folder";
        face = nullptr;
      }
    }
    run->fraction = 1.0f;
    fyrnel::dispatch::postMain([self, run, face, error] {
      if (self) self->finish(face, error, run);
    });
  });
}

void AverageFaceMaker::cancel() {
  if (!running_) return;
  // running_ stays set until the worker answers, so start() does nothing while the cancelled run
  // winds down.
  running_->cancel = true;
  if (progress_) progress_->setStatus(ui::L("Cancelling…"));
}

void AverageFaceMaker::finish(const fyrnel::FaceRef& face, const std::string& error, const std::shared_ptr<Run>& run) {
  // Only the current run may end the state; an answer from another run is dropped.
  if (run != running_) return;
  // Cleared before the signals below, so a slot connected to them can call start() again.
  running_.reset();
  if (progress_) progress_->dismiss();
  if (run->cancel) {
    // Stopped after it was stored: the stored files go too.
    if (face) face->removeFiles();
    emit stopped(true);
    return;
  }
  if (!face) {
    if (host_) {
      Alert::show(host_, ui::L("Average face"),
                  ui::L("The average face could not be made: %1").arg(QString::fromStdString(error)), {ui::L("OK")});
    }
    emit stopped(false);
    return;
  }
  // Logged before addFaces, so the count leaves out the new face.
  fyrnel::debugLine("average face of %d faces added\n", doc_.faceCount());
  doc_.addFaces({face});
  doc_.select(face);
  emit faceAdded(face);
}
