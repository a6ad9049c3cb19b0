#pragma once
// The photo under the point editor's overlay, and the magnifier: drawn with
// the rendering core into an offscreen target of the view's pixel size, read
// back and painted. The magnifier is the photo drawn larger through the
// circle picture "circle.png" (masked quad).
//
// Rectangles are in view points (y down); rc0src is the part of the photo,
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

  void makeRect0(const QRectF& rc, const QRectF& rcsrc, int isnull);
  void makeRect1(const QRectF& rc);
  void makeRect2(const QRectF& rc);
  void makeRectType(int type);
  // Draws photo and magnifier and schedules the repaint.
  void redraw();

  // What the view shows: the last drawn frame at m_width x m_height pixels.
  const QImage& frame() const { return frame_; }
  // True when the frames come from the GL core (false: painted without GL,
  // when the process has no GL context).
  bool drawsWithGL() const { return gl_; }
  bool hasPhoto() const { return m_image != 0 || !fallbackPhoto_.isNull(); }
  int pixelScale() const { return m_cs; }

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

  fyrnel::FrameBufferObject* m_view = nullptr;
  std::uint32_t m_image = 0;
  std::uint32_t m_mask = 0;
  int m_cs = 1;
  fyrnel::TextureProgram* pc = nullptr;
  fyrnel::MaskProgram* bc = nullptr;
  QRectF rc0, rc0src{0, 0, 1, 1}, rc1, rc2;
  int rc0isnull = 1;
  int rctype = 0;
  int m_width = 0;
  int m_height = 0;

  bool gl_ = false;
  QImage frame_;
  QImage fallbackPhoto_;  // the photo, when there is no GL
  QImage circle_;         // the magnifier's shape (alpha)
};
