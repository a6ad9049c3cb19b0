/*
 * Plays a list of faces, holding each for its stillTime and then morphing to the next over its
 * translateTime. seekcount2 turns a frame number into a call of showStill or showTrans, which load
 * the pair of faces if needed and pass a ratio to show. From there the frame goes to the screen,
 * into a movie texture, or is left to drawMovieFrame for the CPU. One-pass draws mark the
 * output-size frame stale, and refreshFrame makes it when needed. The GL lock guards this shared
 * state; nested calls take it again, so it must be re-entrant.
 */
#include "render/Vel2GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "platform/Log.h"
#include "platform/gl/GLContext.h"
#include "render/MorphDraw.h"
#include "render/PixelBuffers.h"
#include "render/QuadDraw.h"

namespace fyrnel {

// The GL objects are made right here, so the shared context must exist first. The view's pixel
// size is the frame times the scale, and a scale below 1 counts as 1.
Vel2GLView::Vel2GLView(const ViewFrame& frame, const MorphSettings& settings, int scale,
                       std::unique_ptr<FrameTicker> ticker, MonotonicClock clock)
    : timer(ticker ? std::move(ticker) : std::make_unique<MainLoopTicker>()),
      clock_(clock ? std::move(clock) : steadyClock()), settings_(settings) {
  m_cs = std::max(1, scale);
  m_width = static_cast<std::int32_t>(frame.width * static_cast<float>(m_cs));
  m_height = static_cast<std::int32_t>(frame.height * static_cast<float>(m_cs));
  start();
}

Vel2GLView::~Vel2GLView() {
  // The ticker stops first, so that no tick reaches updateDraw once the GL objects are released.
  if (timer) timer->stop();
  end();
}

// ---- lifecycle ------------------------------------------------------------

bool Vel2GLView::createFramebuffer() {
  // A view without area gets no target; redraw then returns early, while movie frames and capture
  // do not depend on it.
  m_view = m_width > 0 && m_height > 0 ? createOffscreenTarget(m_width, m_height) : nullptr;
  if (m_view == nullptr) {
    logLine("failed to make complete framebuffer object %x", GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
    return false;
  }
  return true;
}

void Vel2GLView::destroyFramebuffer() {
  releaseOffscreenTarget(m_view);
  m_view = nullptr;
}

void Vel2GLView::start() {
  GLLock lock;
  // Started again without an end: what the first start made goes first.
  if (m_view != nullptr || membuf != nullptr) end();
  createFramebuffer();
  m_pan = createTextureProgram();
  m_mesh = createTextureProgram();
  m_morph = createMorphProgram();
  debugLine("GL Start");
  const FrameSize size = outputSize_.width > 0 && outputSize_.height > 0 ? outputSize_
                                                                         : defaultFrameSize(settings_.screenMode);
  m_outputwidth = size.width;
  m_outputheight = size.height;
  m_tex1 = createEmptyTexture(m_outputwidth, m_outputheight);
  // membuf starts with m_tex1 attached, but its framebuffer is shared: capture and getgltex attach
  // other output-size textures to it through bindRenderTarget.
  membuf = wrapTexture(m_outputwidth, m_outputheight, m_tex1);
  m_tex2 = createEmptyTexture(m_outputwidth, m_outputheight);
  m_tex = m_tex2;
  m_blend = createBlendStage(m_outputwidth, m_outputheight);
  texStale_ = false;
  viewCurrent_ = false;
  // Raised here as in end, faceInit and updateMesh, so that the movie paths do not take a frame
  // for a repeat across a change of textures or meshes, even when GL hands out the same texture
  // name again.
  ++contentGeneration_;
}

void Vel2GLView::end() {
  GLLock lock;
  for (std::uint32_t* t : {&m_tex1, &m_tex2, &m_image1, &m_image2}) {
    if (*t != 0) glDeleteTextures(1, t);
    *t = 0;
  }
  // m_tex is an alias for m_tex2 or for what blendTextures returned, so it is cleared without a
  // delete.
  m_tex = 0;
  releaseWrappedTarget(membuf);
  membuf = nullptr;
  releaseTextureProgram(m_pan);
  m_pan = nullptr;
  releaseTextureProgram(m_mesh);
  m_mesh = nullptr;
  releaseMorphProgram(m_morph);
  m_morph = nullptr;
  texStale_ = false;
  viewCurrent_ = false;
  ++contentGeneration_;
  releaseBlendStage(m_blend);
  m_blend = nullptr;
  destroyFramebuffer();
}

void Vel2GLView::reframe(const ViewFrame& frame) {
  m_width = static_cast<std::int32_t>(frame.width * static_cast<float>(m_cs));
  m_height = static_cast<std::int32_t>(frame.height * static_cast<float>(m_cs));
  end();
  start();
  // end deleted the face textures, but item1 and item2 still name their faces. Unless they are
  // forgotten, showStill would take the pair for loaded and draw it without pictures.
  clearCache(nullptr);
}

// ---- content --------------------------------------------------------------

float Vel2GLView::playInit(std::weak_ptr<const FaceList> list) {
  // Only a weak reference is kept, so the owner has to keep the list alive while it plays.
  array = std::move(list);
  dur = duration();
  return dur;
}

// The floor of 0.1 s avoids a division by zero for an empty list, whose duration is 0.
float Vel2GLView::lengthFraction(float seconds) const { return seconds / std::max(dur, 0.1f); }

void Vel2GLView::updateDuration() {
  dur = duration();
  if (delegate != nullptr) delegate->notifyPosition(lengthFraction(static_cast<float>(count) / 30.0f));
}

// Makes the two faces the current pair by uploading their pictures and copying their meshes. Being
// copies, the meshes follow later edits of a face only through updateMesh. A null face leaves
// texture 0 and an empty mesh.
void Vel2GLView::faceInit(const FaceRef& img1, const FaceRef& img2) {
  GLLock lock;
  item1 = img1;
  item2 = img2;
  for (std::uint32_t* t : {&m_image1, &m_image2}) {
    if (*t != 0) glDeleteTextures(1, t);
    *t = 0;
  }
  m_image1 = img1 ? textureFromImage(img1->cropImage) : 0;
  m_image2 = img2 ? textureFromImage(img2->cropImage) : 0;
  std::memset(&m_mesh1, 0, sizeof m_mesh1);
  std::memset(&m_mesh2, 0, sizeof m_mesh2);
  if (img1) m_mesh1 = img1->cropmesh;
  if (img2) m_mesh2 = img2->cropmesh;
  viewCurrent_ = false;
  ++contentGeneration_;
}

void Vel2GLView::updateMesh() {
  GLLock lock;
  // Pictures are not uploaded again, and a face that no longer exists keeps the mesh copied last.
  if (FaceRef a = item1.lock()) m_mesh1 = a->cropmesh;
  if (FaceRef b = item2.lock()) m_mesh2 = b->cropmesh;
  viewCurrent_ = false;
  ++contentGeneration_;
}

void Vel2GLView::clearCache(const FaceRef& face) {
  if (!face) {
    item1.reset();
    item2.reset();
    return;
  }
  // This drops the reference alone; the textures stay until the next faceInit or end replaces or
  // deletes them.
  if (item1.lock() == face) item1.reset();
  if (item2.lock() == face) item2.reset();
}

// ---- timeline -------------------------------------------------------------

float Vel2GLView::duration() const {
  auto list = faces();
  if (!list || list->empty()) return 0;
  float sum = 0;
  std::size_t n = list->size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const FaceItem& f = *(*list)[i];
    sum += f.stillTime + f.translateTime;
  }
  const FaceItem& last = *list->back();
  sum += last.stillTime;
  // With repeatMode 0 the last face morphs back to the first, which adds its translateTime: two
  // faces of 2 s still and 1 s morph last 6 s, against 5 s when the movie ends on the last face.
  if (settings_.repeatMode == 0) sum += last.translateTime;
  return sum;
}

void Vel2GLView::seek(float seconds) {
  // The on-screen position counts thirtieths of a second, whatever the movie's rate. Fractions are
  // cut off, so 1.99 s becomes frame 59.
  count = static_cast<std::int32_t>(seconds * 30.0f);
  seekcount(count);
}

int Vel2GLView::seekcount(int frame) {
  GLLock lock;
  return seekcount2(frame);
}

int Vel2GLView::seekcount2(int frame, int fps) {
  auto list = faces();
  if (!list || list->empty()) return 1;
  // base adds up the times of the faces passed until t falls within a still or a morph. With 2 s
  // stills and 1 s morphs, frame 75 at 30 fps is t = 2.5 s, halfway through the first morph, so
  // easedRatio gets 0.5. The result is 0 when a segment was found and 1 past the end or for an
  // empty list.
  const float t = static_cast<float>(static_cast<double>(frame) / static_cast<double>(fps));
  const bool ends = settings_.repeatMode == 1;
  const int n = static_cast<int>(list->size());
  float base = 0;
  for (int i = 0; i < n; ++i) {
    const FaceItem& f = *(*list)[i];
    // A movie that ends on its last face has no morph after it: once that stillTime is over the
    // loop runs out and 1 is returned.
    if (i == n - 1 && ends) {
      if (t < base + f.stillTime) {
        showStill(i);
        return 0;
      }
      base += f.stillTime;
      continue;
    }
    if (t < base + f.stillTime) {
      showStill(i);
      return 0;
    }
    // With a translateTime of 0 this test cannot pass, because t has already reached base +
    // stillTime, so the division below has no zero divisor.
    if (t < base + f.stillTime + f.translateTime) {
      showTrans(i, easedRatio(ease_, (t - (base + f.stillTime)) / f.translateTime));
      return 0;
    }
    base += f.stillTime + f.translateTime;
  }
  return 1;
}

void Vel2GLView::seekIndex(const FaceRef& face) {
  auto list = faces();
  if (!list || !face) return;
  float sum = 0;
  int index = -1;
  for (int i = 0; i < static_cast<int>(list->size()); ++i) {
    const FaceRef& f = (*list)[i];
    if (f == face) {
      index = i;
      break;
    }
    sum += f->stillTime;
    if (i + 1 < static_cast<int>(list->size())) sum += f->translateTime;
  }
  // A face that is not in the list leaves the position and the picture as they are.
  if (index < 0) return;
  count = static_cast<std::int32_t>(sum * 30.0f);
  {
    // The face is shown by index and not by count, since count is cut to whole frames: a start at
    // 1.05 s gives frame 31, or 1.033 s, which still lies in the morph before it.
    GLLock lock;
    showStill(index);
  }
  if (delegate != nullptr) delegate->notifyPosition(lengthFraction(sum));
}

void Vel2GLView::showStill(int index) {
  auto list = faces();
  if (!list || list->empty()) return;
  const int n = static_cast<int>(list->size());
  const int a = std::min(index, n - 1);
  const int b = std::min(index + 1, n - 1);
  const FaceRef& fa = (*list)[a];
  // After a morph from face 0 to face 1, face 1 is already loaded as item2 and is held at ratio 1
  // without a new upload. A face in neither place is loaded together with its successor, ready for
  // the morph that follows; the last face is paired with itself.
  if (fa == item1.lock()) {
    show(0);
  } else if (fa == item2.lock()) {
    show(1);
  } else {
    faceInit(fa, (*list)[b]);
    show(0);
  }
}

void Vel2GLView::showTrans(int index, float ratio) {
  auto list = faces();
  if (!list || list->empty()) return;
  const int n = static_cast<int>(list->size());
  int i = index;
  int j = index + 1;
  // In mode 1 nothing follows the last face; otherwise its morph wraps round to face 0.
  if (settings_.repeatMode == 1) {
    if (j >= n) return;
  } else {
    if (i >= n) return;
    if (j == n) j = 0;
  }
  i = std::min(i, n - 1);
  j = std::min(j, n - 1);
  const FaceRef& fi = (*list)[i];
  const FaceRef& fj = (*list)[j];
  // Both places must match, because ratio 0 means item1 and ratio 1 means item2; the same pair in
  // reverse order is loaded again.
  if (!(fi == item1.lock() && fj == item2.lock())) faceInit(fi, fj);
  show(ratio);
}

void Vel2GLView::show(float ratio) {
  GLLock lock;
  // Recorded before any branch returns: drawMovieFrame takes its ratio from here, and redraw
  // repaints with it.
  shownRatio_ = ratio;
  viewCurrent_ = false;
  // A CPU movie frame is drawn by drawMovieFrame once the pair is known.
  if (cpuFrame_) return;
  // Movie frames go straight into getgltex's texture when they can; else
  // the frame is drawn here and getgltex copies it.
  if (direct_ != 0) {
    if (renderDirect(ratio)) return;
    renderFrame(ratio);
    // getgltex sets disableredraw while direct_ is in use, so during a movie frame this returns at
    // once.
    redraw();
    return;
  }
  // On screen only the view's pixels are drawn; the output-size frame waits
  // until something asks for it.
  if (!drawView(ratio)) renderFrame(ratio);
  redraw();
}

void Vel2GLView::renderFrame(float ratio) {
  if (membuf == nullptr || m_mesh == nullptr || m_blend == nullptr) return;
  texStale_ = false;
  // Faces of one face mode share one triangle list; should two meshes differ
  // in length anyway, only the triangles both have take part, so no triangle
  // is drawn from stale or missing positions.
  const std::int32_t n = std::min(m_mesh1.stnum, m_mesh2.stnum);
  const std::int32_t n1 = m_mesh1.stnum, n2 = m_mesh2.stnum;
  // The counts are lowered for these draws and put back below, so a short partner does not shorten
  // a mesh for good: counts of 100 and 90 draw 90 triangles each.
  m_mesh1.stnum = n;
  m_mesh2.stnum = n;
  interpolateMesh(work_, m_mesh1, m_mesh2, ratio);
  // At ratio 0 the dissolve takes face B times exactly 0 and at ratio 1 face A
  // times exactly 0, so that face's warp (a full-frame pass) is skipped: held
  // faces cost one warp instead of two, with the same frame.
  if (ratio < 1.0f) {
    warpImage(*m_mesh, membuf->framebuffer, m_outputwidth, m_outputheight, m_image1, m_tex1, m_mesh1, work_);
  }
  if (ratio > 0.0f) {
    warpImage(*m_mesh, membuf->framebuffer, m_outputwidth, m_outputheight, m_image2, m_tex2, m_mesh2, work_);
  }
  m_mesh1.stnum = n1;
  m_mesh2.stnum = n2;
  // The last argument is the weight of the first face: ratio 0.25 gives it 0.75.
  m_tex = blendTextures(*m_blend, m_tex1, m_tex2, 1.0f - ratio);
}

bool Vel2GLView::renderDirect(float ratio) {
  if (membuf == nullptr || m_mesh == nullptr || m_morph == nullptr || m_morph->program == 0) return false;
  // Tells getgltex that the texture holds this frame, so it does not copy one over it.
  directDrawn_ = true;
  texStale_ = true;
  staleRatio_ = ratio;
  const DirectFrame frame{direct_, directFrame_, m_image1, m_image2, ratio, contentGeneration_};
  const DirectFrame last = lastDirect_;
  // Stored for repeats as well: in a held run of frames 10, 11 and 12, frame 12 is compared with
  // 11. The caller must leave the texture unchanged between such frames.
  lastDirect_ = frame;
  // The texture was given for the previous frame, which showed the same
  // picture: it holds this frame already.
  if (frame.texture == last.texture && frame.frame == last.frame + 1 && frame.image1 == last.image1 &&
      frame.image2 == last.image2 && frame.ratio == last.ratio && frame.generation == last.generation) {
    return true;
  }
  bindRenderTarget(membuf->framebuffer, direct_, m_outputwidth, m_outputheight);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // The same picture as renderFrame followed by the upside-down copy.
  drawOnePass(ratio, true);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

bool Vel2GLView::drawView(float ratio) {
  // Without the one-pass program the callers fall back to the output-size frame.
  if (m_view == nullptr || m_mesh == nullptr || m_morph == nullptr || m_morph->program == 0) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, m_view->framebuffer);
  glViewport(0, 0, m_width, m_height);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  drawOnePass(ratio, false);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The view alone has this picture now; the ratio is kept so that refreshFrame can make the
  // output-size frame later.
  texStale_ = true;
  staleRatio_ = ratio;
  // Lets the redraw that follows in show present this picture without drawing it a second time.
  viewCurrent_ = true;
  return true;
}

// Draws into the framebuffer and viewport that the caller has bound and cleared. topRowFirst is
// set for movie textures, whose row 0 is the top of the frame; the view keeps GL's bottom-up
// order.
void Vel2GLView::drawOnePass(float ratio, bool topRowFirst) {
  const std::int32_t n = std::min(m_mesh1.stnum, m_mesh2.stnum);
  const std::int32_t n1 = m_mesh1.stnum, n2 = m_mesh2.stnum;
  m_mesh1.stnum = n;
  m_mesh2.stnum = n;
  interpolateMesh(work_, m_mesh1, m_mesh2, ratio);
  // A face with weight exactly 0 is not drawn at all.
  if (ratio <= 0.0f) {
    drawWarp(*m_mesh, m_image1, m_mesh1, work_, topRowFirst);
  } else if (ratio >= 1.0f) {
    drawWarp(*m_mesh, m_image2, m_mesh2, work_, topRowFirst);
  } else {
    drawMorph(*m_morph, m_image1, m_mesh1, m_image2, m_mesh2, work_, 1.0f - ratio, topRowFirst);
  }
  m_mesh1.stnum = n1;
  m_mesh2.stnum = n2;
}

void Vel2GLView::refreshFrame() {
  // Anything that reads m_tex has to call this first, since one-pass draws leave m_tex behind.
  if (texStale_) renderFrame(staleRatio_);
}

// ---- playback -------------------------------------------------------------

void Vel2GLView::play() {
  if (isplaying != 0) return;
  isplaying = 1;
  // These two anchor the playback: updateDraw derives each count from the time elapsed since here,
  // so late ticks skip frames instead of slowing the morph.
  startcount = count;
  starttick = clock_();
  timer->start(1.0 / 30.0, [this] { updateDraw(); });
}

void Vel2GLView::updateDraw() {
  int r = seekcount(count);
  if (r == 0) redraw();
  if (delegate != nullptr) delegate->notifyPosition(lengthFraction(static_cast<float>(count) / 30.0f));
  const std::uint64_t now = clock_();
  // Frames that wall-clock time has reached: elapsed ns * 30 / 1e9, in integers
  // (elapsed * 3e-8 in floating point lands one frame short on exact boundaries).
  const std::uint64_t elapsed = now >= starttick ? now - starttick : 0;
  // 100 ms after play this adds exactly 3 frames. Counting from the start each time keeps rounding
  // errors from adding up.
  count = startcount + static_cast<std::int32_t>(elapsed * 30u / 1'000'000'000u);
  if (r == 1) {
    // Everything is settled before the delegate hears of the end: with isplaying at 0 and count
    // back at 0, a play called from notifyEnd starts from the first face.
    timer->stop();
    isplaying = 0;
    seek(0);
    if (delegate != nullptr) {
      delegate->notifyPosition(0);
      delegate->notifyEnd();
    }
  }
}

void Vel2GLView::pause() {
  if (isplaying == 0) return;
  // count keeps its value, so the next play goes on from this frame.
  isplaying = 0;
  timer->stop();
}

// ---- output ---------------------------------------------------------------

void Vel2GLView::redraw() {
  // Set while a movie frame is being made, so that seeking for the movie does not repaint the
  // screen.
  if (disableredraw != 0) return;
  GLLock lock;
  if (m_view == nullptr) return;
  if (viewCurrent_ || drawView(shownRatio_)) {
    if (hook_ != nullptr) {
      // drawView ends with framebuffer 0 bound, so the view is bound again for the hook.
      glBindFramebuffer(GL_FRAMEBUFFER, m_view->framebuffer);
      hook_->present(*m_view);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return;
  }
  // Without the one-pass program: the output-size frame scaled into the view.
  refreshFrame();
  if (m_tex == 0 || m_pan == nullptr) return;
  glBindFramebuffer(GL_FRAMEBUFFER, m_view->framebuffer);
  glViewport(0, 0, m_width, m_height);
  QuadDraw q;
  q.texture = m_tex;
  // The source covers the whole texture. Only its proportion to the texture size counts, so view
  // units serve here although m_tex has the output size.
  q.textureWidth = m_width;
  q.textureHeight = m_height;
  q.viewWidth = m_width;
  q.viewHeight = m_height;
  q.source = {0, 0, static_cast<float>(m_width), static_cast<float>(m_height)};
  q.destination = q.source;
  q.blendMode = BlendClear;
  drawQuad(*m_pan, q);
  if (hook_ != nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_view->framebuffer);
    hook_->present(*m_view);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

Image Vel2GLView::capture() {
  GLLock lock;
  if (membuf == nullptr || m_outputwidth <= 0 || m_outputheight <= 0) return {};
  refreshFrame();
  // m_tex may be another texture than the one membuf was made with, so it is attached before the
  // read.
  bindRenderTarget(membuf->framebuffer, m_tex, m_outputwidth, m_outputheight);
  glFlush();
  std::size_t bytes = static_cast<std::size_t>(m_outputwidth) * 4 * static_cast<std::size_t>(m_outputheight);
  auto* buffer = new (std::nothrow) std::uint8_t[bytes]();
  if (buffer == nullptr) return {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_outputwidth, m_outputheight, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The first true turns GL's bottom-up rows over; the second hands over the buffer, which
  // imageFromPixels deletes.
  return imageFromPixels(buffer, m_outputwidth, m_outputheight, true, true);
}

int Vel2GLView::getgltex(std::uint32_t tex, int frame) {
  debugLine("getgldata begin");
  GLLock lock;
  disableredraw = 1;
  // A nonzero direct_ sends show to renderDirect for the length of the seek; both switches are
  // reset right after it.
  direct_ = tex;
  directFrame_ = frame;
  directDrawn_ = false;
  int r = seekcount2(frame, movieRate_);
  direct_ = 0;
  disableredraw = 0;
  if (r != 0) {
    // Forgetting the last frame keeps a later run with the same texture from being taken for its
    // continuation.
    lastDirect_ = DirectFrame{};
    return 0;
  }
  debugLine("getgldata mid");
  if (membuf == nullptr || m_pan == nullptr) return 0;
  if (!directDrawn_) {
    // Nothing was drawn for this frame: the texture gets the latest frame.
    lastDirect_ = DirectFrame{};
    refreshFrame();
    bindRenderTarget(membuf->framebuffer, tex, m_outputwidth, m_outputheight);
    QuadDraw q;
    q.texture = m_tex;
    q.source = {0, 0, 1, 1};
    // In a view of 1 x 1 units the negative height puts texture row 0 at the target's upper edge,
    // so the copy is turned over and row 0 of tex becomes the top of the frame.
    q.destination = {0, 1, 1, -1};
    q.blendMode = BlendNone;
    drawQuad(*m_pan, q);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // Returns once GL has finished drawing, so whoever reads the texture next finds a complete
  // frame.
  glFinish();
  debugLine("getgldata end");
  return 1;
}

// Looks the picture up by id in two slots and converts it on a miss. cpuPairIds_ must hold the
// current pair before the call, as it decides which slot may be overwritten: with A and B held and
// the pair now B and C, B is found and C replaces A. A slot whose conversion gave nothing is tried
// again.
std::shared_ptr<const MorphSource> Vel2GLView::cpuSource(const FaceRef& face) {
  if (!face) return nullptr;
  const Image& picture = face->cropImage;
  const std::uint64_t id = picture.id();
  for (const CpuSource& s : cpuSources_) {
    if (s.source && s.id == id) return s.source;
  }
  // Two slots: the pair moving on by one face keeps the face both pairs share.
  CpuSource& slot = cpuSources_[0].id == cpuPairIds_[0] || cpuSources_[0].id == cpuPairIds_[1] ? cpuSources_[1]
                                                                                               : cpuSources_[0];
  slot.id = id;
  slot.source = MorphSource::fromPixels(picture.pixels(), MorphSourceForm::Yuv);
  return slot.source;
}

int Vel2GLView::drawMovieFrame(YuvFrame& out, int frame, bool previousDrawn) {
  std::shared_ptr<const MorphSource> a, b;
  trimesh meshA{}, meshB{};
  float ratio = 0;
  int width = 0, height = 0;
  {
    GLLock lock;
    width = m_outputwidth;
    height = m_outputheight;
    disableredraw = 1;
    // Makes show record the ratio and return, so the seek settles the pair without drawing it.
    cpuFrame_ = true;
    const int r = seekcount2(frame, movieRate_);
    cpuFrame_ = false;
    disableredraw = 0;
    if (r != 0) {
      lastCpu_ = CpuFrame{};
      return 0;
    }
    const FaceRef first = item1.lock(), second = item2.lock();
    ratio = shownRatio_;
    const CpuFrame key{frame, first ? first->cropImage.id() : 0, second ? second->cropImage.id() : 0, ratio,
                       contentGeneration_};
    const CpuFrame last = lastCpu_;
    lastCpu_ = key;
    // Every part of the key must match and the frame number must follow directly, so a skipped
    // frame or an edited mesh leads to a real drawing.
    if (previousDrawn && key.frame == last.frame + 1 && key.image1 == last.image1 && key.image2 == last.image2 &&
        key.ratio == last.ratio && key.generation == last.generation) {
      return 2;
    }
    cpuPairIds_[0] = key.image1;
    cpuPairIds_[1] = key.image2;
    // A face with weight exactly 0 is not read at all, as on GL.
    if (ratio < 1.0f) a = cpuSource(first);
    if (ratio > 0.0f) b = cpuSource(second);
    const std::int32_t n = std::min(m_mesh1.stnum, m_mesh2.stnum);
    // Copies made under the lock, with sources held by shared pointers, keep the drawing below
    // independent of a view that loads another pair meanwhile.
    meshA = m_mesh1;
    meshB = m_mesh2;
    meshA.stnum = n;
    meshB.stnum = n;
  }
  // The drawing itself needs no GL: the on-screen view may go on meanwhile.
  trimesh destination{};
  interpolateMesh(destination, meshA, meshB, ratio);
  // A buffer that already has the right size is reused.
  if (out.width != width || out.height != height) out.allocate(width, height);
  // hardware_concurrency may return 0 when the number is unknown; one worker is then used.
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  drawMorphYuv(out, a.get(), meshA, b.get(), meshB, destination, 1.0f - ratio, workers);
  return 1;
}

// ---- gestures -------------------------------------------------------------

void Vel2GLView::handleTap(int touches) {
  debugLine("Tapped 1");
  // The number of touches affects the log alone; the delegate gets the same call either way.
  if (touches > 1) debugLine("it is 2");
  if (delegate != nullptr) delegate->tapped();
}

void Vel2GLView::handleSwipeLeft() {
  debugLine("Swipe left");
  if (delegate != nullptr) delegate->leftSwipe();
}

void Vel2GLView::handleSwipeRight() {
  debugLine("Swipe right");
  if (delegate != nullptr) delegate->rightSwipe();
}

void Vel2GLView::handleSwipeUp() {
  debugLine("Swipe up");
  if (delegate != nullptr) delegate->upSwipe();
}

void Vel2GLView::handleSwipeDown() {
  debugLine("Swipe down");
  if (delegate != nullptr) delegate->downSwipe();
}

}  // namespace fyrnel
