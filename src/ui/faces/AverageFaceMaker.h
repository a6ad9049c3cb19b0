#pragma once
// "Make average face": the average (composite) face of the project's faces,
// made on a worker behind a progress overlay with Cancel, stored in the face
// gallery (the documents folder) like a detected face and added to the
// project through the document (an undoable face addition). The new face is
// a face like any other: its points are the average shape's landmarks, so it
// can be edited and morphed.
//
// Main thread only; the worker gets copies of the faces, so the project may
// not change under it, and its answer is dropped when the maker has gone or
// was cancelled.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "face/FaceItem.h"
#include "settings/Settings.h"
#include "widgets/ProgressOverlay.h"

class ProjectDocument;
class QWidget;

class AverageFaceMaker : public QObject {
  Q_OBJECT
 public:
  // Shows its overlay and alerts over `host`; `document` outlives the maker.
  AverageFaceMaker(QWidget* host, ProjectDocument& document, QObject* parent = nullptr);
  ~AverageFaceMaker() override;

  // Starts with the document's faces (at least two; otherwise says so).
  // Nothing happens while a run is going.
  void start();
  bool isRunning() const { return running_ != nullptr; }
  // Stops the running one: no face is added.
  void cancel();
  ProgressOverlay* progress() const { return progress_.data(); }

  // The face of average pixels and landmarks under the settings (face mode
  // crop, screen mode, times), not stored; none when the picture is empty.
  // Any thread.
  static fyrnel::FaceRef faceFromAverage(const cv::Mat& pixels, const std::vector<cv::Point2f>& landmarks,
                                         const fyrnel::MorphSettings& settings);

 signals:
  // The average face was added to the project.
  void faceAdded(const fyrnel::FaceRef& face);
  // The run ended without a face (cancelled, or failed after an alert).
  void stopped(bool cancelled);

 private:
  struct Run {
    std::atomic<bool> cancel{false};
    std::atomic<float> fraction{0};
  };
  void finish(const fyrnel::FaceRef& face, const std::string& error, const std::shared_ptr<Run>& run);

  QPointer<QWidget> host_;
  ProjectDocument& doc_;
  std::shared_ptr<Run> running_;
  QPointer<ProgressOverlay> progress_;
};
