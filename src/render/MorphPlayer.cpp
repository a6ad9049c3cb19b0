#include "render/MorphPlayer.h"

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

MorphPlayer::MorphPlayer(const ViewFrame& frame, const MorphSettings& settings, int scale,
                       std::unique_ptr<FrameTicker> ticker, MonotonicClock clock)
    : timer(ticker ? std::move(ticker) : std::make_unique<MainLoopTicker>()),
      clock_(clock ? std::move(clock) : steadyClock()), settings_(settings) {
  cs_ = std::max(1, scale);
  width_ = static_cast<std::int32_t>(frame.width * static_cast<float>(cs_));
  height_ = static_cast<std::int32_t>(frame.height * static_cast<float>(cs_));
  start();
}

MorphPlayer::~MorphPlayer() {
  if (timer) timer->stop();
  end();
}

// ---- lifecycle ------------------------------------------------------------

bool MorphPlayer::createFramebuffer() {
  view_ = width_ > 0 && height_ > 0 ? createOffscreenTarget(width_, height_) : nullptr;
  if (view_ == nullptr) {
    logLine("failed to make complete framebuffer object %x", GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
    return false;
  }
  return true;
}

void MorphPlayer::destroyFramebuffer() {
  releaseOffscreenTarget(view_);
  view_ = nullptr;
}

void MorphPlayer::start() {
  GLLock lock;
  // Started again without an end: what the first start made goes first.
  if (view_ != nullptr || warpTarget_ != nullptr) end();
  if (!hasSharedGLContext()) {
    // No GL at all (the CPU renderer draws the movie): only the frame size.
    const FrameSize size = outputSize_.width > 0 && outputSize_.height > 0 ? outputSize_
                                                                           : defaultFrameSize(settings_.screenMode);
    outputwidth_ = size.width;
    outputheight_ = size.height;
    ++contentGeneration_;
    return;
  }
  createFramebuffer();
  pan_ = createTextureProgram();
  mesh_ = createTextureProgram();
  morph_ = createMorphProgram();
  debugLine("GL Start");
  const FrameSize size = outputSize_.width > 0 && outputSize_.height > 0 ? outputSize_
                                                                         : defaultFrameSize(settings_.screenMode);
  outputwidth_ = size.width;
  outputheight_ = size.height;
  fromWarp_ = createEmptyTexture(outputwidth_, outputheight_);
  warpTarget_ = wrapTexture(outputwidth_, outputheight_, fromWarp_);
  toWarp_ = createEmptyTexture(outputwidth_, outputheight_);
  tex_ = toWarp_;
  blend_ = createBlendStage(outputwidth_, outputheight_);
  texStale_ = false;
  viewCurrent_ = false;
  ++contentGeneration_;
}

void MorphPlayer::end() {
  GLLock lock;
  for (std::uint32_t* t : {&fromWarp_, &toWarp_, &fromPicture_, &toPicture_}) {
    if (*t != 0) glDeleteTextures(1, t);
    *t = 0;
  }
  fromPictureId_ = 0;
  toPictureId_ = 0;
  tex_ = 0;
  releaseWrappedTarget(warpTarget_);
  warpTarget_ = nullptr;
  releaseTextureProgram(pan_);
  pan_ = nullptr;
  releaseTextureProgram(mesh_);
  mesh_ = nullptr;
  releaseMorphProgram(morph_);
  morph_ = nullptr;
  texStale_ = false;
  viewCurrent_ = false;
  ++contentGeneration_;
  releaseBlendStage(blend_);
  blend_ = nullptr;
  destroyFramebuffer();
}

void MorphPlayer::reframe(const ViewFrame& frame) {
  width_ = static_cast<std::int32_t>(frame.width * static_cast<float>(cs_));
  height_ = static_cast<std::int32_t>(frame.height * static_cast<float>(cs_));
  end();
  start();
  clearCache(nullptr);
}

// ---- content --------------------------------------------------------------

float MorphPlayer::playInit(std::weak_ptr<const FaceList> list) {
  array = std::move(list);
  dur = duration();
  return dur;
}

float MorphPlayer::lengthFraction(float seconds) const { return seconds / std::max(dur, 0.1f); }

void MorphPlayer::updateDuration() {
  dur = duration();
  if (delegate != nullptr) delegate->notifyPosition(lengthFraction(static_cast<float>(count) / 30.0f));
}

void MorphPlayer::faceInit(const FaceRef& fromFace, const FaceRef& toFace) {
  GLLock lock;
  fromFace_ = fromFace;
  toFace_ = toFace;
  // A picture of the pair before keeps its texture (the pair moving on by
  // one face keeps the face both share); the others are uploaded, from
  // pixels decoded ahead when the face was next.
  struct Held {
    std::uint32_t texture;
    std::uint64_t id;
  };
  Held held[2] = {{fromPicture_, fromPictureId_}, {toPicture_, toPictureId_}};
  auto take = [&](const FaceRef& face, std::uint64_t& id) -> std::uint32_t {
    id = face ? face->cropImage.id() : 0;
    if (!face) return 0;
    for (Held& h : held) {
      if (h.texture != 0 && h.id == id) {
        const std::uint32_t t = h.texture;
        h.texture = 0;
        return t;
      }
    }
    return uploadPicture(face->cropImage);
  };
  fromPicture_ = take(fromFace, fromPictureId_);
  toPicture_ = take(toFace, toPictureId_);
  for (Held& h : held) {
    if (h.texture != 0) glDeleteTextures(1, &h.texture);
  }
  // A picture whose file went or changed since the face was made was read as
  // white: movie frames of this pair are refused (renderToTexture).
  pairProblem_.clear();
  for (const FaceRef& face : {fromFace, toFace}) {
    if (face && pairProblem_.empty()) pairProblem_ = face->cropImage.problem();
  }
  std::memset(&fromMesh_, 0, sizeof fromMesh_);
  std::memset(&toMesh_, 0, sizeof toMesh_);
  if (fromFace) fromMesh_ = fromFace->cropMesh;
  if (toFace) toMesh_ = toFace->cropMesh;
  viewCurrent_ = false;
  ++contentGeneration_;
}

void MorphPlayer::updateMesh() {
  GLLock lock;
  if (FaceRef a = fromFace_.lock()) fromMesh_ = a->cropMesh;
  if (FaceRef b = toFace_.lock()) toMesh_ = b->cropMesh;
  viewCurrent_ = false;
  ++contentGeneration_;
}

void MorphPlayer::clearCache(const FaceRef& face) {
  if (!face) {
    fromFace_.reset();
    toFace_.reset();
    return;
  }
  if (fromFace_.lock() == face) fromFace_.reset();
  if (toFace_.lock() == face) toFace_.reset();
}

// ---- timeline -------------------------------------------------------------

float MorphPlayer::duration() const {
  auto list = faces();
  if (!list || list->empty()) return 0;
  float sum = 0;
  std::size_t n = list->size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const FaceItem& f = *(*list)[i];
    sum += f.keepTime + f.transformTime;
  }
  const FaceItem& last = *list->back();
  sum += last.keepTime;
  if (settings_.repeatMode == RepeatMode::Loop) sum += last.transformTime;
  return sum;
}

void MorphPlayer::seek(float seconds) {
  count = static_cast<std::int32_t>(seconds * 30.0f);
  seekFrame(count);
}

int MorphPlayer::seekFrame(int frame) {
  GLLock lock;
  return seekFrameAtRate(frame);
}

int MorphPlayer::seekFrameAtRate(int frame, int fps) {
  auto list = faces();
  if (!list || list->empty()) return 1;
  const float t = static_cast<float>(static_cast<double>(frame) / static_cast<double>(fps));
  const bool ends = settings_.repeatMode == RepeatMode::EndOnLast;
  const int n = static_cast<int>(list->size());
  float base = 0;
  for (int i = 0; i < n; ++i) {
    const FaceItem& f = *(*list)[i];
    if (i == n - 1 && ends) {
      if (t < base + f.keepTime) {
        showStill(i);
        return 0;
      }
      base += f.keepTime;
      continue;
    }
    if (t < base + f.keepTime) {
      showStill(i);
      return 0;
    }
    if (t < base + f.keepTime + f.transformTime) {
      showTransition(i, easedRatio(ease_, (t - (base + f.keepTime)) / f.transformTime));
      return 0;
    }
    base += f.keepTime + f.transformTime;
  }
  return 1;
}

void MorphPlayer::seekIndex(const FaceRef& face) {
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
    sum += f->keepTime;
    if (i + 1 < static_cast<int>(list->size())) sum += f->transformTime;
  }
  if (index < 0) return;
  count = static_cast<std::int32_t>(sum * 30.0f);
  {
    GLLock lock;
    showStill(index);
  }
  if (delegate != nullptr) delegate->notifyPosition(lengthFraction(sum));
}

void MorphPlayer::showStill(int index) {
  auto list = faces();
  if (!list || list->empty()) return;
  const int n = static_cast<int>(list->size());
  const int a = std::min(index, n - 1);
  const int b = std::min(index + 1, n - 1);
  const FaceRef& fa = (*list)[a];
  if (fa == fromFace_.lock()) {
    show(0);
  } else if (fa == toFace_.lock()) {
    show(1);
  } else {
    toIndex_ = b;
    faceInit(fa, (*list)[b]);
    show(0);
  }
}

void MorphPlayer::showTransition(int index, float ratio) {
  auto list = faces();
  if (!list || list->empty()) return;
  const int n = static_cast<int>(list->size());
  int i = index;
  int j = index + 1;
  if (settings_.repeatMode == RepeatMode::EndOnLast) {
    if (j >= n) return;
  } else {
    if (i >= n) return;
    if (j == n) j = 0;
  }
  i = std::min(i, n - 1);
  j = std::min(j, n - 1);
  const FaceRef& fi = (*list)[i];
  const FaceRef& fj = (*list)[j];
  if (!(fi == fromFace_.lock() && fj == toFace_.lock())) {
    toIndex_ = j;
    faceInit(fi, fj);
  }
  show(ratio);
}

FaceRef MorphPlayer::faceAfterPair() const {
  auto list = faces();
  const FaceRef to = toFace_.lock();
  if (!list || list->empty() || !to) return nullptr;
  const int n = static_cast<int>(list->size());
  int at = toIndex_ >= 0 && toIndex_ < n && (*list)[toIndex_] == to ? toIndex_ : -1;
  for (int i = 0; at < 0 && i < n; ++i) {
    if ((*list)[i] == to) at = i;
  }
  if (at < 0) return nullptr;
  if (at + 1 < n) return (*list)[at + 1];
  return settings_.repeatMode == RepeatMode::Loop ? (*list)[0] : nullptr;
}

void MorphPlayer::show(float ratio) {
  GLLock lock;
  shownRatio_ = ratio;
  viewCurrent_ = false;
  // A CPU movie frame is drawn by drawMovieFrame once the pair is known.
  if (cpuFrame_) return;
  // GL draws: the face after the pair is decoded while the pair plays.
  if (FaceRef after = faceAfterPair()) glPixels_.prefetch(after->cropImage);
  // Movie frames go straight into renderToTexture's texture when they can; else
  // the frame is drawn here and renderToTexture copies it.
  if (direct_ != 0) {
    if (renderDirect(ratio)) return;
    renderFrame(ratio);
    redraw();
    return;
  }
  // On screen only the view's pixels are drawn; the output-size frame waits
  // until something asks for it.
  if (!drawView(ratio)) renderFrame(ratio);
  redraw();
}

void MorphPlayer::renderFrame(float ratio) {
  if (warpTarget_ == nullptr || mesh_ == nullptr || blend_ == nullptr) return;
  texStale_ = false;
  // Faces of one face mode share one triangle list; should two meshes differ
  // in length anyway, only the triangles both have take part, so no triangle
  // is drawn from stale or missing positions.
  const std::int32_t n = std::min(fromMesh_.stnum, toMesh_.stnum);
  const std::int32_t n1 = fromMesh_.stnum, n2 = toMesh_.stnum;
  fromMesh_.stnum = n;
  toMesh_.stnum = n;
  interpolateMesh(work_, fromMesh_, toMesh_, ratio);
  // At ratio 0 the dissolve takes face B times exactly 0 and at ratio 1 face A
  // times exactly 0, so that face's warp (a full-frame pass) is skipped: held
  // faces cost one warp instead of two, with the same frame.
  if (ratio < 1.0f) {
    warpImage(*mesh_, warpTarget_->framebuffer, outputwidth_, outputheight_, fromPicture_, fromWarp_, fromMesh_, work_);
  }
  if (ratio > 0.0f) {
    warpImage(*mesh_, warpTarget_->framebuffer, outputwidth_, outputheight_, toPicture_, toWarp_, toMesh_, work_);
  }
  fromMesh_.stnum = n1;
  toMesh_.stnum = n2;
  tex_ = blendTextures(*blend_, fromWarp_, toWarp_, 1.0f - ratio);
}

bool MorphPlayer::renderDirect(float ratio) {
  if (warpTarget_ == nullptr || mesh_ == nullptr || morph_ == nullptr || morph_->program == 0) return false;
  directDrawn_ = true;
  texStale_ = true;
  staleRatio_ = ratio;
  const DirectFrame frame{direct_, directFrame_, fromPicture_, toPicture_, ratio, contentGeneration_};
  const DirectFrame last = lastDirect_;
  lastDirect_ = frame;
  // The texture was given for the previous frame, which showed the same
  // picture: it holds this frame already.
  if (frame.texture == last.texture && frame.frame == last.frame + 1 && frame.fromPicture == last.fromPicture &&
      frame.toPicture == last.toPicture && frame.ratio == last.ratio && frame.generation == last.generation) {
    return true;
  }
  bindRenderTarget(warpTarget_->framebuffer, direct_, outputwidth_, outputheight_);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // The same picture as renderFrame followed by the upside-down copy.
  drawOnePass(ratio, true);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

bool MorphPlayer::drawView(float ratio) {
  if (view_ == nullptr || mesh_ == nullptr || morph_ == nullptr || morph_->program == 0) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer);
  glViewport(0, 0, width_, height_);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  drawOnePass(ratio, false);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  texStale_ = true;
  staleRatio_ = ratio;
  viewCurrent_ = true;
  return true;
}

void MorphPlayer::drawOnePass(float ratio, bool topRowFirst) {
  const std::int32_t n = std::min(fromMesh_.stnum, toMesh_.stnum);
  const std::int32_t n1 = fromMesh_.stnum, n2 = toMesh_.stnum;
  fromMesh_.stnum = n;
  toMesh_.stnum = n;
  interpolateMesh(work_, fromMesh_, toMesh_, ratio);
  // A face with weight exactly 0 is not drawn at all.
  if (ratio <= 0.0f) {
    drawWarp(*mesh_, fromPicture_, fromMesh_, work_, topRowFirst);
  } else if (ratio >= 1.0f) {
    drawWarp(*mesh_, toPicture_, toMesh_, work_, topRowFirst);
  } else {
    drawMorph(*morph_, fromPicture_, fromMesh_, toPicture_, toMesh_, work_, 1.0f - ratio, topRowFirst);
  }
  fromMesh_.stnum = n1;
  toMesh_.stnum = n2;
}

void MorphPlayer::refreshFrame() {
  if (texStale_) renderFrame(staleRatio_);
}

// ---- playback -------------------------------------------------------------

void MorphPlayer::play() {
  if (isplaying != 0) return;
  isplaying = 1;
  startcount = count;
  starttick = clock_();
  timer->start(1.0 / 30.0, [this] { updateDraw(); });
}

void MorphPlayer::updateDraw() {
  int r = seekFrame(count);
  if (r == 0) redraw();
  if (delegate != nullptr) delegate->notifyPosition(lengthFraction(static_cast<float>(count) / 30.0f));
  const std::uint64_t now = clock_();
  // Frames that wall-clock time has reached: elapsed ns * 30 / 1e9, in integers
  // (elapsed * 3e-8 in floating point lands one frame short on exact boundaries).
  const std::uint64_t elapsed = now >= starttick ? now - starttick : 0;
  count = startcount + static_cast<std::int32_t>(elapsed * 30u / 1'000'000'000u);
  if (r == 1) {
    timer->stop();
    isplaying = 0;
    seek(0);
    if (delegate != nullptr) {
      delegate->notifyPosition(0);
      delegate->notifyEnd();
    }
  }
}

void MorphPlayer::pause() {
  if (isplaying == 0) return;
  isplaying = 0;
  timer->stop();
}

// ---- output ---------------------------------------------------------------

void MorphPlayer::redraw() {
  if (disableredraw != 0) return;
  GLLock lock;
  if (view_ == nullptr) return;
  if (viewCurrent_ || drawView(shownRatio_)) {
    if (hook_ != nullptr) {
      glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer);
      hook_->present(*view_);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return;
  }
  // Without the one-pass program: the output-size frame scaled into the view.
  refreshFrame();
  if (tex_ == 0 || pan_ == nullptr) return;
  glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer);
  glViewport(0, 0, width_, height_);
  QuadDraw q;
  q.texture = tex_;
  q.textureWidth = width_;
  q.textureHeight = height_;
  q.viewWidth = width_;
  q.viewHeight = height_;
  q.source = {0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  q.destination = q.source;
  q.blendMode = BlendClear;
  drawQuad(*pan_, q);
  if (hook_ != nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer);
    hook_->present(*view_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

Image MorphPlayer::capture() {
  GLLock lock;
  if (warpTarget_ == nullptr || outputwidth_ <= 0 || outputheight_ <= 0) return {};
  refreshFrame();
  bindRenderTarget(warpTarget_->framebuffer, tex_, outputwidth_, outputheight_);
  glFlush();
  std::size_t bytes = static_cast<std::size_t>(outputwidth_) * 4 * static_cast<std::size_t>(outputheight_);
  auto* buffer = new (std::nothrow) std::uint8_t[bytes]();
  if (buffer == nullptr) return {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, outputwidth_, outputheight_, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return imageFromPixels(buffer, outputwidth_, outputheight_, true, true);
}

int MorphPlayer::renderToTexture(std::uint32_t tex, int frame) {
  debugLine("getgldata begin");
  GLLock lock;
  disableredraw = 1;
  direct_ = tex;
  directFrame_ = frame;
  directDrawn_ = false;
  int r = seekFrameAtRate(frame, movieRate_);
  direct_ = 0;
  disableredraw = 0;
  if (r != 0) {
    lastDirect_ = DirectFrame{};
    return 0;
  }
  if (!pairProblem_.empty()) {
    pictureProblem_ = pairProblem_;
    lastDirect_ = DirectFrame{};
    return -1;
  }
  debugLine("getgldata mid");
  if (warpTarget_ == nullptr || pan_ == nullptr) return 0;
  if (!directDrawn_) {
    // Nothing was drawn for this frame: the texture gets the latest frame.
    lastDirect_ = DirectFrame{};
    refreshFrame();
    bindRenderTarget(warpTarget_->framebuffer, tex, outputwidth_, outputheight_);
    QuadDraw q;
    q.texture = tex_;
    q.source = {0, 0, 1, 1};
    q.destination = {0, 1, 1, -1};
    q.blendMode = BlendNone;
    drawQuad(*pan_, q);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glFinish();
  debugLine("getgldata end");
  return 1;
}

std::shared_ptr<const MorphSource> MorphPlayer::prepareSource(const Image& picture) {
  const ChromaDetail chroma = picture.encodedFormat() == ImageFormat::Jpeg ? ChromaDetail::Half : ChromaDetail::Full;
  return MorphSource::fromPixels(picture.pixels(), MorphSourceForm::Yuv, chroma);
}

std::shared_ptr<const PixelBuffer> MorphPlayer::preparePixels(const Image& picture) {
  auto pixels = imageToPixels(picture, true);
  return pixels ? std::make_shared<const PixelBuffer>(std::move(*pixels)) : nullptr;
}

std::uint32_t MorphPlayer::uploadPicture(const Image& picture) {
  if (!hasSharedGLContext()) return 0;
  const auto pixels = glPixels_.get(picture);
  return pixels ? textureFromPixels(*pixels) : 0;
}

void MorphPlayer::setSourcePreparer(PreparedPictures<MorphSource>::Prepare prepare) {
  cpuSources_ = std::make_unique<PreparedPictures<MorphSource>>(3, std::move(prepare));
}

std::string MorphPlayer::pictureProblem() const {
  GLLock lock;
  return pictureProblem_;
}

int MorphPlayer::drawMovieFrame(YuvFrame& out, int frame, bool previousDrawn) {
  std::shared_ptr<const MorphSource> a, b;
  Image first, second, after;  // the pair's crop pictures and the next face's
  trimesh meshA{}, meshB{};
  float ratio = 0;
  int width = 0, height = 0;
  {
    GLLock lock;
    width = outputwidth_;
    height = outputheight_;
    disableredraw = 1;
    cpuFrame_ = true;
    const int r = seekFrameAtRate(frame, movieRate_);
    cpuFrame_ = false;
    disableredraw = 0;
    if (r != 0) {
      lastCpu_ = CpuFrame{};
      // The movie is over: its sources go.
      cpuSources_->clear();
      return 0;
    }
    if (const FaceRef face = fromFace_.lock()) first = face->cropImage;
    if (const FaceRef face = toFace_.lock()) second = face->cropImage;
    if (const FaceRef face = faceAfterPair()) after = face->cropImage;
    ratio = shownRatio_;
    const CpuFrame key{frame, first ? first.id() : 0, second ? second.id() : 0, ratio, contentGeneration_};
    const CpuFrame last = lastCpu_;
    lastCpu_ = key;
    if (previousDrawn && key.frame == last.frame + 1 && key.fromPicture == last.fromPicture && key.toPicture == last.toPicture &&
        key.ratio == last.ratio && key.generation == last.generation) {
      return 2;
    }
    // A face with weight exactly 0 is not read at all, as on GL. A picture
    // whose file went or changed since the face was made would be drawn
    // white: the frame is refused instead.
    pictureProblem_.clear();
    if (ratio < 1.0f && first) pictureProblem_ = first.problem();
    if (pictureProblem_.empty() && ratio > 0.0f && second) pictureProblem_ = second.problem();
    if (!pictureProblem_.empty()) {
      lastCpu_ = CpuFrame{};
      return -1;
    }
    if (!cpuWorkers_) {
      cpuWorkers_ = std::make_unique<WorkerPool>(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    }
    const std::int32_t n = std::min(fromMesh_.stnum, toMesh_.stnum);
    meshA = fromMesh_;
    meshB = toMesh_;
    meshA.stnum = n;
    meshB.stnum = n;
  }
  // The drawing itself needs no GL: the on-screen view may go on meanwhile.
  // A face with weight exactly 0 is not read at all, as on GL. The pair's
  // second face and the next one are prepared on the store's worker while
  // this pair plays (asked for after the pair, so that the pair counts as
  // the most recently used).
  if (ratio < 1.0f) a = cpuSources_->get(first);
  if (ratio > 0.0f) b = cpuSources_->get(second);
  cpuSources_->prefetch(second);
  cpuSources_->prefetch(after);
  trimesh destination{};
  interpolateMesh(destination, meshA, meshB, ratio);
  if (out.width != width || out.height != height) out.allocate(width, height);
  drawMorphYuv(out, a.get(), meshA, b.get(), meshB, destination, 1.0f - ratio, *cpuWorkers_);
  return 1;
}

// ---- gestures -------------------------------------------------------------

void MorphPlayer::handleTap(int touches) {
  debugLine("Tapped 1");
  if (touches > 1) debugLine("it is 2");
  if (delegate != nullptr) delegate->tapped();
}

void MorphPlayer::handleSwipeLeft() {
  debugLine("Swipe left");
  if (delegate != nullptr) delegate->leftSwipe();
}

void MorphPlayer::handleSwipeRight() {
  debugLine("Swipe right");
  if (delegate != nullptr) delegate->rightSwipe();
}

void MorphPlayer::handleSwipeUp() {
  debugLine("Swipe up");
  if (delegate != nullptr) delegate->upSwipe();
}

void MorphPlayer::handleSwipeDown() {
  debugLine("Swipe down");
  if (delegate != nullptr) delegate->downSwipe();
}

}  // namespace fyrnel
