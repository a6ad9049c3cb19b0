#pragma once
// What the trim screen's two scrubbers share: the times (length, start, end,
// play head), the range mode, the previews, and the drawing of the shading,
// the outline and the handles.
//
// Keep mode (0) shades the parts outside the handles (black at half
// opacity) and outlines the range in pink; cut mode (1) shades the range and
// outlines the parts outside it.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <vector>

class QPainter;

class ScrubberBase : public QWidget {
  Q_OBJECT
 public:
  static QColor sccolor();  // handles and outline: pink

  explicit ScrubberBase(QWidget* parent = nullptr);

  float duration() const { return duration_; }
  float st() const { return st_; }
  float et() const { return et_; }
  float playt() const { return playt_; }
  int mode() const { return mode_; }
  int H() const { return height(); }

  // The source length (1 below 0.1 s); start and end are kept within it.
  void setDuration(float duration);
  // Start within [0, end]; end within [start, duration].
  void setStartTime(float t);
  void setEndTime(float t);
  // End clamped to the length, then start to [0, end].
  void setTimes(float st, float et);
  virtual void setPlayTime(float t);
  void setMode(int mode);

  // Previews: pictures at previewTimes() (null entries stay blank), or one
  // waveform picture spread over the whole strip.
  virtual std::vector<double> previewTimes() const = 0;
  // Size of the strip the waveform covers.
  virtual QSize waveformSize() const = 0;
  void setPreviewFrames(const std::vector<QImage>& frames);
  void setWaveform(const QImage& waveform);
  bool hasPreviews() const { return !frames_.empty() || !waveform_.isNull(); }
  const QImage& waveform() const { return waveform_; }
  const std::vector<QImage>& previewFrames() const { return frames_; }

  // Where a time lies, in this widget's coordinates.
  virtual double xForTime(double t) const = 0;

 protected:
  // Draws the previews between x0 and x0 + span, frames of width fw.
  void drawPreviews(QPainter& p, double x0, double span, double fw) const;
  // Shading, outline and handles for the current times.
  void drawRange(QPainter& p) const;
  void drawPlayHead(QPainter& p, double x, double w) const;
  virtual void timesChanged() { update(); }

  float duration_ = 10;
  float st_ = 0;
  float et_ = 10;
  float playt_ = 0;
  int mode_ = 0;
  std::vector<QImage> frames_;
  QImage waveform_;
};

// Draws the waveform picture of levels (0..1), mirrored around the middle.
QImage drawWaveformImage(const std::vector<float>& levels, const QSize& size, const QColor& colour);
