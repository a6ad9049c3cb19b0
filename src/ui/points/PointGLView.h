#pragma once
// The photo under the point editor's overlay, and the magnifier: drawn with
// the rendering core into an offscreen target of the view's pixel size, read
// back and painted. The magnifier is the photo drawn larger through the
// circle picture "circle.png" (masked quad).
//
// Rectangles are in the view's logical pixels (y down); photoSourceRect is the part of the photo,
// normalised 0..1, y down.
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <cstdint>

#include "platform/Image.h"

namespace fyrnel {
struct FrameBufferObject;
struct TextureProgram;
struct MaskProgram;
}  // namespace fyrnel

class PointGLView : public QWidget {
  Q_OBJECT
 public:
  explicit PointGLView(QWidget* parent = nullptr);
  ~PointGLView() override;

  // Target and programs; end() also drops the textures. start() runs on
  // construction; both are safe to repeat.
  void start();
  void end();
  // The photo to show (uploaded at once); "circle.png" the first time.
  void playInit(const fyrnel::Image& image);

  void setPhotoRect(const QRectF& rc, const QRectF& rcsrc, int isnull);
  void setZoomedPhotoRect(const QRectF& rc);
  void setLensRect(const QRectF& rc);
  void makeRectType(int type);
  // Draws photo and magnifier and schedules the repaint.
  void redraw();

  // What the view shows: the last drawn frame at width_ x height_ pixels.
  const QImage& frame() const { return frame_; }
  // True when the frames come from the GL core (false: painted without GL,
  // when the process has no GL context).
  bool drawsWithGL() const { return gl_; }
  bool hasPhoto() const { return image_ != 0 || !fallbackPhoto_.isNull(); }
  int pixelScale() const { return cs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool createFramebuffer();
  void destroyFramebuffer();
  // Remakes the target when the view's pixel size has changed.
  void matchSize();
  void uploadMask();
  void drawWithGL();
  void drawWithoutGL();
  // A view-point rectangle (y down) as target pixels (y up).
  void toPixels(const QRectF& rc, float out[4]) const;

  fyrnel::FrameBufferObject* view_ = nullptr;
  std::uint32_t image_ = 0;
  std::uint32_t mask_ = 0;
  int cs_ = 1;
  fyrnel::TextureProgram* pc = nullptr;
  fyrnel::MaskProgram* bc = nullptr;
  QRectF photoRect, photoSourceRect{0, 0, 1, 1}, zoomedPhotoRect, lensRect;
  int photoMissing = 1;
  int rctype = 0;
  int width_ = 0;
  int height_ = 0;

  bool gl_ = false;
  QImage frame_;
  QImage fallbackPhoto_;  // the photo, when there is no GL
  QImage circle_;         // the magnifier's shape (alpha)
};
