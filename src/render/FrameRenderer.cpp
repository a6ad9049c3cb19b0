#include "render/FrameRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "platform/Log.h"
#include "platform/gl/GLContext.h"
#include "render/MorphDraw.h"
#include "render/QuadDraw.h"

namespace fyrnel {

FrameRenderer::FrameRenderer(std::weak_ptr<const FaceList> faces, const MorphSettings& settings,
                             FrameSize outputSize, int movieRate)
    : timeline_(std::move(faces), settings.repeatMode), settings_(settings), outputSize_(outputSize),
      movieRate_(movieRate > 0 ? movieRate : 30) {
  start();
}

FrameRenderer::~FrameRenderer() { end(); }

void FrameRenderer::setFaces(std::weak_ptr<const FaceList> faces) { timeline_.setFaces(std::move(faces)); }

void FrameRenderer::setSettings(const MorphSettings& settings) {
  const bool refineChanged = settings.refineTransitions != settings_.refineTransitions;
  settings_ = settings;
  timeline_.setRepeatMode(settings.repeatMode);
  if (refineChanged) updateMesh();
}

// ---- GL resources -----------------------------------------------------------

void FrameRenderer::start() {
  GLLock lock;
  // Started again without an end: what the first start made goes first.
  if (warpTarget_ != nullptr) end();
  scaleProgram_ = createTextureProgram();
  meshProgram_ = createTextureProgram();
  morphProgram_ = createMorphProgram();
  debugLine("GL Start");
  const FrameSize size = outputSize_.width > 0 && outputSize_.height > 0 ? outputSize_
                                                                         : defaultFrameSize(settings_.screenMode);
  outputWidth_ = size.width;
  outputHeight_ = size.height;
  fromWarp_ = createEmptyTexture(outputWidth_, outputHeight_);
  warpTarget_ = wrapTexture(outputWidth_, outputHeight_, fromWarp_);
  toWarp_ = createEmptyTexture(outputWidth_, outputHeight_);
  frameTexture_ = toWarp_;
  blend_ = createBlendStage(outputWidth_, outputHeight_);
  texStale_ = false;
  ++shownVersion_;
  ++contentGeneration_;
}

void FrameRenderer::end() {
  GLLock lock;
  for (std::uint32_t* t : {&fromWarp_, &toWarp_, &fromPicture_, &toPicture_}) {
    if (*t != 0) glDeleteTextures(1, t);
    *t = 0;
  }
  fromPictureId_ = 0;
  toPictureId_ = 0;
  frameTexture_ = 0;
  releaseWrappedTarget(warpTarget_);
  warpTarget_ = nullptr;
  releaseTextureProgram(scaleProgram_);
  scaleProgram_ = nullptr;
  releaseTextureProgram(meshProgram_);
  meshProgram_ = nullptr;
  releaseMorphProgram(morphProgram_);
  morphProgram_ = nullptr;
  texStale_ = false;
  ++shownVersion_;
  ++contentGeneration_;
  releaseBlendStage(blend_);
  blend_ = nullptr;
}

// ---- the loaded pair --------------------------------------------------------

void FrameRenderer::loadPair(const FaceRef& fromFace, const FaceRef& toFace) {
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
  takeMeshes(fromFace, toFace);
  ++shownVersion_;
  ++contentGeneration_;
}

void FrameRenderer::updateMesh() {
  GLLock lock;
  takeMeshes(fromFace_.lock(), toFace_.lock());
  ++shownVersion_;
  ++contentGeneration_;
}

void FrameRenderer::takeMeshes(const FaceRef& fromFace, const FaceRef& toFace) {
  if (fromFace) fromMesh_ = fromFace->cropMesh;
  if (toFace) toMesh_ = toFace->cropMesh;
  if (!settings_.refineTransitions || !fromFace || !toFace) return;
  const Image& first = fromFace->cropImage;
  const Image& second = toFace->cropImage;
  if (!first || !second || first.id() == second.id() || !first.problem().empty() || !second.problem().empty()) {
    return;
  }
  // Refined once per pair and meshes: the preview coming back to a pair, or
  // a movie's loop, finds it done.
  RefineMemo& memo = *refineMemo_;
  const bool same = memo.fromPicture == first.id() && memo.toPicture == second.id() &&
                    std::memcmp(&memo.fromMesh, &fromMesh_, sizeof(trimesh)) == 0 &&
                    std::memcmp(&memo.toMesh, &toMesh_, sizeof(trimesh)) == 0;
  if (!same) {
    memo.fromPicture = first.id();
    memo.toPicture = second.id();
    memo.fromMesh = fromMesh_;
    memo.toMesh = toMesh_;
    memo.refined = refinePair(first.pixels(), fromMesh_, second.pixels(), toMesh_);
  }
  if (memo.refined) {
    fromMesh_ = memo.refined->a;
    toMesh_ = memo.refined->b;
  }
}

void FrameRenderer::forget(const FaceRef& face) {
  GLLock lock;
  if (!face) {
    fromFace_.reset();
    toFace_.reset();
    return;
  }
  if (fromFace_.lock() == face) fromFace_.reset();
  if (toFace_.lock() == face) toFace_.reset();
}

FaceRef FrameRenderer::faceAfterPair() const {
  auto list = timeline_.faces();
  const FaceRef to = toFace_.lock();
  if (!list || list->empty() || !to) return nullptr;
  const int n = static_cast<int>(list->size());
  int at = toIndex_ >= 0 && toIndex_ < n && (*list)[toIndex_] == to ? toIndex_ : -1;
  for (int i = 0; at < 0 && i < n; ++i) {
    if ((*list)[i] == to) at = i;
  }
  if (at < 0) return nullptr;
  const int next = timeline_.nextAfter(at);
  return next >= 0 ? (*list)[next] : nullptr;
}

// ---- showing a moment -------------------------------------------------------

int FrameRenderer::seekFrameAtRate(int frame, int fps) {
  const std::optional<TimelinePlace> place = timeline_.placeAtFrame(frame, fps);
  if (!place) return 1;
  show(*place);
  return 0;
}

void FrameRenderer::show(const TimelinePlace& place) {
  GLLock lock;
  auto list = timeline_.faces();
  if (!list || list->empty()) return;
  const FaceRef& first = (*list)[place.from];
  const FaceRef& second = (*list)[place.to];
  if (place.held) {
    // A held face shows from the loaded pair when it is in it.
    if (first == fromFace_.lock()) {
      showRatio(0);
      return;
    }
    if (first == toFace_.lock()) {
      showRatio(1);
      return;
    }
  } else if (first == fromFace_.lock() && second == toFace_.lock()) {
    showRatio(place.ratio);
    return;
  }
  toIndex_ = place.to;
  loadPair(first, second);
  showRatio(place.ratio);
}

void FrameRenderer::showRatio(float ratio) {
  shownRatio_ = ratio;
  ++shownVersion_;
  // A CPU movie frame is drawn by drawMovieFrame once the pair is known.
  if (cpuFrame_) return;
  // GL draws: the face after the pair is decoded while the pair plays.
  if (FaceRef after = faceAfterPair()) glPixels_.prefetch(after->cropImage);
  // Movie frames go straight into renderToTexture's texture when they can;
  // else the frame is drawn here and renderToTexture copies it.
  if (direct_ != 0) {
    if (!renderDirect(ratio)) renderFrame(ratio);
    return;
  }
  // For the preview nothing is drawn yet: drawShown draws at the view's size,
  // and the output-size frame waits until something asks for it.
  texStale_ = true;
  staleRatio_ = ratio;
}

// ---- drawing ----------------------------------------------------------------

void FrameRenderer::renderFrame(float ratio) {
  if (warpTarget_ == nullptr || meshProgram_ == nullptr || blend_ == nullptr) return;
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
    warpImage(*meshProgram_, warpTarget_->framebuffer, outputWidth_, outputHeight_, fromPicture_, fromWarp_,
              fromMesh_, work_);
  }
  if (ratio > 0.0f) {
    warpImage(*meshProgram_, warpTarget_->framebuffer, outputWidth_, outputHeight_, toPicture_, toWarp_, toMesh_,
              work_);
  }
  fromMesh_.stnum = n1;
  toMesh_.stnum = n2;
  frameTexture_ = blendTextures(*blend_, fromWarp_, toWarp_, 1.0f - ratio);
}

bool FrameRenderer::renderDirect(float ratio) {
  if (warpTarget_ == nullptr || !hasOnePass()) return false;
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
  bindRenderTarget(warpTarget_->framebuffer, direct_, outputWidth_, outputHeight_);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // The same picture as renderFrame followed by the upside-down copy.
  drawOnePass(ratio, true);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void FrameRenderer::drawOnePass(float ratio, bool topRowFirst) {
  const std::int32_t n = std::min(fromMesh_.stnum, toMesh_.stnum);
  const std::int32_t n1 = fromMesh_.stnum, n2 = toMesh_.stnum;
  fromMesh_.stnum = n;
  toMesh_.stnum = n;
  interpolateMesh(work_, fromMesh_, toMesh_, ratio);
  // A face with weight exactly 0 is not drawn at all.
  if (ratio <= 0.0f) {
    drawWarp(*meshProgram_, fromPicture_, fromMesh_, work_, topRowFirst);
  } else if (ratio >= 1.0f) {
    drawWarp(*meshProgram_, toPicture_, toMesh_, work_, topRowFirst);
  } else {
    drawMorph(*morphProgram_, fromPicture_, fromMesh_, toPicture_, toMesh_, work_, 1.0f - ratio, topRowFirst);
  }
  fromMesh_.stnum = n1;
  toMesh_.stnum = n2;
}

void FrameRenderer::refreshFrame() {
  if (texStale_) renderFrame(staleRatio_);
}

void FrameRenderer::drawShown(const FrameBufferObject& target) {
  GLLock lock;
  const auto width = static_cast<std::int32_t>(target.width);
  const auto height = static_cast<std::int32_t>(target.height);
  if (hasOnePass()) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawOnePass(shownRatio_, false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  // Without the one-pass program: the output-size frame scaled into the target.
  refreshFrame();
  if (frameTexture_ == 0 || scaleProgram_ == nullptr) return;
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, width, height);
  QuadDraw q;
  q.texture = frameTexture_;
  q.textureWidth = width;
  q.textureHeight = height;
  q.viewWidth = width;
  q.viewHeight = height;
  q.source = {0, 0, static_cast<float>(width), static_cast<float>(height)};
  q.destination = q.source;
  q.blendMode = BlendClear;
  drawQuad(*scaleProgram_, q);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Image FrameRenderer::capture() {
  GLLock lock;
  if (warpTarget_ == nullptr || outputWidth_ <= 0 || outputHeight_ <= 0) return {};
  refreshFrame();
  bindRenderTarget(warpTarget_->framebuffer, frameTexture_, outputWidth_, outputHeight_);
  glFlush();
  std::size_t bytes = static_cast<std::size_t>(outputWidth_) * 4 * static_cast<std::size_t>(outputHeight_);
  auto* buffer = new (std::nothrow) std::uint8_t[bytes]();
  if (buffer == nullptr) return {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, outputWidth_, outputHeight_, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return imageFromPixels(buffer, outputWidth_, outputHeight_, true, true);
}

// ---- movie frames -----------------------------------------------------------

int FrameRenderer::renderToTexture(std::uint32_t texture, int frame) {
  GLLock lock;
  direct_ = texture;
  directFrame_ = frame;
  directDrawn_ = false;
  const int r = seekFrameAtRate(frame, movieRate_);
  direct_ = 0;
  if (r != 0) {
    lastDirect_ = DirectFrame{};
    return 0;
  }
  if (!pairProblem_.empty()) {
    pictureProblem_ = pairProblem_;
    lastDirect_ = DirectFrame{};
    return -1;
  }
  if (warpTarget_ == nullptr || scaleProgram_ == nullptr) return 0;
  if (!directDrawn_) {
    // Nothing was drawn for this frame: the texture gets the latest frame.
    lastDirect_ = DirectFrame{};
    refreshFrame();
    bindRenderTarget(warpTarget_->framebuffer, texture, outputWidth_, outputHeight_);
    QuadDraw q;
    q.texture = frameTexture_;
    q.source = {0, 0, 1, 1};
    q.destination = {0, 1, 1, -1};
    q.blendMode = BlendNone;
    drawQuad(*scaleProgram_, q);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glFinish();
  return 1;
}

std::shared_ptr<const MorphSource> FrameRenderer::prepareSource(const Image& picture) {
  const ChromaDetail chroma = picture.encodedFormat() == ImageFormat::Jpeg ? ChromaDetail::Half : ChromaDetail::Full;
  return MorphSource::fromPixels(picture.pixels(), MorphSourceForm::Yuv, chroma);
}

std::shared_ptr<const PixelBuffer> FrameRenderer::preparePixels(const Image& picture) {
  auto pixels = imageToPixels(picture, true);
  return pixels ? std::make_shared<const PixelBuffer>(std::move(*pixels)) : nullptr;
}

std::uint32_t FrameRenderer::uploadPicture(const Image& picture) {
  const auto pixels = glPixels_.get(picture);
  return pixels ? textureFromPixels(*pixels) : 0;
}

void FrameRenderer::setSourcePreparer(PreparedPictures<MorphSource>::Prepare prepare) {
  cpuSources_ = std::make_unique<PreparedPictures<MorphSource>>(3, std::move(prepare));
}

std::string FrameRenderer::pictureProblem() const {
  GLLock lock;
  return pictureProblem_;
}

int FrameRenderer::drawMovieFrame(YuvFrame& out, int frame, bool previousDrawn) {
  std::shared_ptr<const MorphSource> a, b;
  Image first, second, after;  // the pair's crop pictures and the next face's
  trimesh meshA{}, meshB{};
  float ratio = 0;
  int width = 0, height = 0;
  {
    GLLock lock;
    width = outputWidth_;
    height = outputHeight_;
    cpuFrame_ = true;
    const int r = seekFrameAtRate(frame, movieRate_);
    cpuFrame_ = false;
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
    if (previousDrawn && key.frame == last.frame + 1 && key.fromPicture == last.fromPicture &&
        key.toPicture == last.toPicture && key.ratio == last.ratio && key.generation == last.generation) {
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
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  drawMorphYuv(out, a.get(), meshA, b.get(), meshB, destination, 1.0f - ratio, workers);
  return 1;
}

}  // namespace fyrnel
