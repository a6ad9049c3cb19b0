/*
 * Draws the photo and a round magnifier into an image of the widget's pixel size, which
 * paintEvent() then puts on the screen. The setters and playInit() only store or upload, so a
 * change shows after redraw(), which first matches the target to the widget and then takes the GL
 * or the QPainter route by gl_. Both routes end in frame_. width_ and height_ are device pixels,
 * while the rectangles stay in logical pixels until toPixels() or the painter converts them.
 * createFramebuffer(), destroyFramebuffer() and uploadMask() take no GLLock themselves; their
 * callers hold it.
 */
#include "points/PointGLView.h"

#include <GLES2/gl2.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

#include "platform/Log.h"
#include "platform/gl/GLContext.h"
#include "render/GLPrograms.h"
#include "render/QuadDraw.h"
#include "render/RenderTargets.h"
#include "widgets/UiImages.h"
#include "widgets/WindowMetrics.h"

namespace {

// Side of the square the circle picture is rendered at for the mask texture.
constexpr int kMaskSide = 256;

QImage circlePicture() {
  QImage picture = ui::uiImage("circle.png", kMaskSide).toImage();
  if (!picture.isNull()) {
    // setPixel() below writes raw premultiplied values, where 0 is fully transparent.
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The mask texture is clamped, so its edge pixels repeat beyond the
    // magnifier's box: whatever the picture holds there, they stay clear.
    const int w = picture.width(), h = picture.height();
    for (int x = 0; x < w; ++x) {
      picture.setPixel(x, 0, 0);
      picture.setPixel(x, h - 1, 0);
    }
    for (int y = 0; y < h; ++y) {
      picture.setPixel(0, y, 0);
      picture.setPixel(w - 1, y, 0);
    }
    return picture;
  }
  // Without the picture the magnifier is still round.
  fyrnel::logLine("circle.png missing; drawing the magnifier's circle");
  QImage drawn(kMaskSide, kMaskSide, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  QPainter p(&drawn);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // Transparent edge pixels: the clamped mask repeats them beyond its box.
  p.drawEllipse(QRectF(2, 2, kMaskSide - 4, kMaskSide - 4));
  return drawn;
}

QImage photoAsQImage(const fyrnel::Image& image) {
  cv::Mat bgr = image.pixels();
  if (bgr.empty()) return {};
  // The QImage constructor only wraps the matrix's memory, which may go when bgr does at return;
  // copy() gives the result pixels of its own.
  return QImage(bgr.data, bgr.cols, bgr.rows, static_cast<qsizetype>(bgr.step), QImage::Format_BGR888).copy();
}

}  // namespace

PointGLView::PointGLView(QWidget* parent) : QWidget(parent) {
  // At least 1, because every pixel size is a product with this scale and 0 would leave nothing to
  // draw on.
  cs_ = std::max(1, WindowMetrics::scale());
  // Qt does not clear the widget before paintEvent(), which therefore fills it white itself while
  // there is no frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  circle_ = circlePicture();
  start();
}

PointGLView::~PointGLView() { end(); }

void PointGLView::start() {
  if (!fyrnel::hasSharedGLContext()) {
    // Static, so the message is logged once per process and not for each view.
    static bool told = false;
    if (!told) fyrnel::logLine("no GL context: the point editor draws its photo without GL");
    told = true;
    gl_ = false;
    return;
  }
  fyrnel::GLLock lock;
  // Programs that already exist are kept, so a repeated start() creates nothing twice. The target
  // is not made here but in matchSize(), once the size is known.
  if (pc == nullptr) pc = fyrnel::createTextureProgram();
  if (bc == nullptr) bc = fyrnel::createMaskProgram();
  // GL is used only when both programs exist and have a nonzero id; with just one the magnifier or
  // the photo would be missing.
  gl_ = pc != nullptr && bc != nullptr && pc->program != 0 && bc->program != 0;
}

void PointGLView::end() {
  if (!fyrnel::hasSharedGLContext()) return;
  fyrnel::GLLock lock;
  if (image_ != 0) glDeleteTextures(1, &image_);
  if (mask_ != 0) glDeleteTextures(1, &mask_);
  // Zero ids keep a second end() from deleting the textures again and make the next playInit()
  // upload the mask anew.
  image_ = mask_ = 0;
  fyrnel::releaseTextureProgram(pc);
  fyrnel::releaseMaskProgram(bc);
  pc = nullptr;
  bc = nullptr;
  destroyFramebuffer();
  gl_ = false;
}

bool PointGLView::createFramebuffer() {
  // An empty widget gets no target and no log line; the failure is logged only for a real size.
  view_ = width_ > 0 && height_ > 0 ? fyrnel::createOffscreenTarget(width_, height_) : nullptr;
  if (view_ == nullptr && width_ > 0 && height_ > 0) {
    fyrnel::logLine("failed to make complete framebuffer object %x", GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
  }
  return view_ != nullptr;
}

void PointGLView::destroyFramebuffer() {
  fyrnel::releaseOffscreenTarget(view_);
  view_ = nullptr;
}

void PointGLView::uploadMask() {
  // GL orientation: texture row 0 holds the picture's bottom row.
  QImage rgba = circle_.convertToFormat(QImage::Format_RGBA8888_Premultiplied).mirrored();
  glGenTextures(1, &mask_);
  glBindTexture(GL_TEXTURE_2D, mask_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows are copied one by one into a buffer without gaps, so the upload does not depend on the
  // image's stride.
  std::vector<uchar> packed(static_cast<std::size_t>(rgba.width()) * 4 * static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y) {
    std::copy_n(rgba.constScanLine(y), rgba.width() * 4, packed.data() + static_cast<std::size_t>(y) * rgba.width() * 4);
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, packed.data());
  // GLES2's default minifying filter expects mipmaps, and without them the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Keeps the photo in the form the current route needs: a QImage without GL, a texture with it. An
// empty image leaves id 0, and drawing then skips both photo and magnifier. The mask does not
// depend on the photo and is uploaded once.
void PointGLView::playInit(const fyrnel::Image& image) {
  if (!gl_) {
    fallbackPhoto_ = photoAsQImage(image);
    return;
  }
  fyrnel::GLLock lock;
  if (image_ != 0) glDeleteTextures(1, &image_);
  image_ = image ? fyrnel::textureFromImage(image) : 0;
  if (image_ == 0 && image) fyrnel::logLine("point editor: the photo could not be uploaded");
  if (mask_ == 0) uploadMask();
}

void PointGLView::setPhotoRect(const QRectF& rc, const QRectF& rcsrc, int isnull) {
  photoRect = rc;
  photoSourceRect = rcsrc;
  photoMissing = isnull;
}
void PointGLView::setZoomedPhotoRect(const QRectF& rc) { zoomedPhotoRect = rc; }
void PointGLView::setLensRect(const QRectF& rc) { lensRect = rc; }
void PointGLView::makeRectType(int type) { rctype = type; }

// Flips y, since GL counts rows from the bottom. With height_ 800 and scale 2, a rectangle at y
// 100 with height 50 starts at 800 - 200 - 100 = 500 and is 100 high.
void PointGLView::toPixels(const QRectF& rc, float out[4]) const {
  const double cs = cs_;
  out[0] = static_cast<float>(rc.x() * cs);
  out[1] = static_cast<float>(height_ - rc.y() * cs - rc.height() * cs);
  out[2] = static_cast<float>(rc.width() * cs);
  out[3] = static_cast<float>(rc.height() * cs);
}

void PointGLView::redraw() {
  // Nothing to show while hidden; drawn when shown.
  if (!isVisible()) return;
  // The target and the pixel size must fit the widget before either route draws.
  matchSize();
  if (gl_) {
    drawWithGL();
  } else {
    drawWithoutGL();
  }
  update();
}

void PointGLView::drawWithGL() {
  fyrnel::GLLock lock;
  if (view_ == nullptr) {
    // A null frame makes paintEvent() fill the widget white.
    frame_ = QImage();
    return;
  }
  fyrnel::bindRenderTarget(view_->framebuffer, view_->texture, width_, height_);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (image_ != 0 && photoMissing == 0) {
    fyrnel::QuadDraw q;
    q.texture = image_;
    q.viewWidth = width_;
    q.viewHeight = height_;
    // The source is flipped like the destination, but in the 0..1 range: y 0.1 with height 0.5
    // becomes 1 - 0.1 - 0.5 = 0.4.
    q.source = {static_cast<float>(photoSourceRect.x()), static_cast<float>(1.0 - photoSourceRect.y() - photoSourceRect.height()),
                static_cast<float>(photoSourceRect.width()), static_cast<float>(photoSourceRect.height())};
    float d[4];
    toPixels(photoRect, d);
    q.destination = {d[0], d[1], d[2], d[3]};
    q.blendMode = fyrnel::BlendNone;
    fyrnel::drawQuad(*pc, q);
  }
  // photoMissing hides only the photo above; the magnifier depends on rctype and the texture
  // alone.
  if (rctype == 1 && image_ != 0) {
    fyrnel::bindRenderTarget(view_->framebuffer, view_->texture, width_, height_);
    fyrnel::QuadDraw q;
    q.texture = image_;
    q.viewWidth = width_;
    q.viewHeight = height_;
    // The whole photo is the source and zoomedPhotoRect is where all of it would lie enlarged; the
    // mask at lensRect decides which part is seen.
    q.source = {0, 0, 1, 1};
    float d[4];
    toPixels(zoomedPhotoRect, d);
    q.destination = {d[0], d[1], d[2], d[3]};
    q.blendMode = fyrnel::BlendOver;
    q.maskTexture = mask_;
    toPixels(lensRect, d);
    q.mask = {d[0], d[1], d[2], d[3]};
    fyrnel::drawMaskedQuad(*bc, q);
  }
  // Present: read the target back (GL rows run bottom-up).
  glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer);
  QImage pixels(width_, height_, QImage::Format_RGBA8888_Premultiplied);
  // An RGBA row is a multiple of 4 bytes, so this alignment adds no padding and the rows match
  // those of the QImage.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.bits());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  frame_ = pixels.mirrored();
  // With the ratio set, the frame covers its logical size when painted at (0, 0), not cs_ times as
  // much.
  frame_.setDevicePixelRatio(cs_);
}

void PointGLView::drawWithoutGL() {
  if (width_ <= 0 || height_ <= 0) {
    frame_ = QImage();
    return;
  }
  QImage img(width_, height_, QImage::Format_ARGB32_Premultiplied);
  // The ratio must be set before the painter opens, so that photoRect and lensRect can be used in
  // logical pixels as they are.
  img.setDevicePixelRatio(cs_);
  img.fill(Qt::white);
  if (!fallbackPhoto_.isNull()) {
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double pw = fallbackPhoto_.width(), ph = fallbackPhoto_.height();
    if (photoMissing == 0) {
      // The normalised source becomes photo pixels: x 0.25 of a 4000 pixel wide photo is 1000. No
      // flip is needed, as QPainter also counts y downwards.
      QRectF src(photoSourceRect.x() * pw, photoSourceRect.y() * ph, photoSourceRect.width() * pw, photoSourceRect.height() * ph);
      p.drawImage(photoRect, fallbackPhoto_, src);
    }
    if (rctype == 1) {
      QPainterPath circle;
      circle.addEllipse(lensRect);
      // The clip does the work of the mask texture on this route.
      p.setClipPath(circle);
      p.drawImage(zoomedPhotoRect, fallbackPhoto_, QRectF(0, 0, pw, ph));
    }
  }
  frame_ = img;
}

void PointGLView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (frame_.isNull()) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  p.drawImage(QPointF(0, 0), frame_);
}

void PointGLView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // redraw() does nothing while the view is hidden, so changes made in that time are drawn here.
  redraw();
}

void PointGLView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the size and the target follow here; frame_ keeps its content until redraw() runs.
  matchSize();
}

void PointGLView::matchSize() {
  const int w = width() * cs_, h = height() * cs_;
  // An unchanged size is enough only if the target exists or none is needed. A target that could
  // not be made is therefore tried again on the next call.
  if (w == width_ && h == height_ && (view_ != nullptr || !gl_ || w <= 0 || h <= 0)) return;
  width_ = w;
  height_ = h;
  // The size is stored before this return because drawWithoutGL() needs it too.
  if (!gl_) return;
  fyrnel::GLLock lock;
  destroyFramebuffer();
  createFramebuffer();
}
