#pragma once
// Draws frames of the morph: both faces of the timeline's pair at a moment
// warped onto the interpolated mesh and cross-dissolved, at the output size.
// One renderer serves one consumer: the on-screen player owns one for its
// preview, a movie export or the command line makes its own from the faces,
// the settings, the output size and the movie's frame rate, with no view.
//
// Movie frames are numbered at the movie's rate: frame k shows the timeline
// at k / movieRate seconds. GL draws them straight into the movie's texture
// in one pass (renderToTexture); the CPU draws them in YUV 4:2:0 through
// CpuMorph (drawMovieFrame), from sources prepared ahead on a worker.
//
// Threads: one thread at a time uses a renderer; every call that touches GL
// or the loaded pair takes the GL lock itself (recursively, so callers may
// hold it); the setters are plain values for the owner's thread, between
// frames. The movie writer calls renderToTexture or drawMovieFrame on its own
// thread while the owner leaves the renderer alone; drawMovieFrame holds the
// lock only while it looks the frame up, not while it draws. pictureProblem
// may be asked from any thread.
//
// Ownership: the renderer owns its GL programs, targets and the textures of
// the loaded pair, and releases them on end() or destruction (under the GL
// lock, on whichever thread that happens). The face list and the faces are
// held weakly; the caller keeps them alive while frames are drawn.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "render/CpuMorph.h"
#include "render/Ease.h"
#include "render/GLPrograms.h"
#include "render/MorphTimeline.h"
#include "render/OutputSize.h"
#include "render/PairRefinement.h"
#include "render/PixelBuffers.h"
#include "render/PreparedPictures.h"
#include "render/RenderTargets.h"
#include "render/YuvFrame.h"
#include "settings/Settings.h"

namespace fyrnel {

class FrameRenderer {
 public:
  // Makes the GL targets at once, at `outputSize` (no pixels: the settings'
  // screen mode's usual size, defaultFrameSize; even sizes only), for movie
  // frames numbered at `movieRate` frames per second.
  explicit FrameRenderer(std::weak_ptr<const FaceList> faces, const MorphSettings& settings,
                         FrameSize outputSize = {}, int movieRate = 30);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // ---- what is drawn -------------------------------------------------------
  void setFaces(std::weak_ptr<const FaceList> faces);
  // The repeat mode counts at once, the screen mode from the next start().
  void setSettings(const MorphSettings& settings);
  const MorphSettings& settings() const { return settings_; }
  // The pace of every transition from now on (Linear unless set).
  void setEase(Ease ease) { timeline_.setEase(ease); }
  const MorphTimeline& timeline() const { return timeline_; }
  float duration() const { return timeline_.duration(); }
  int outputWidth() const { return outputWidth_; }
  int outputHeight() const { return outputHeight_; }

  // ---- GL resources --------------------------------------------------------
  // Makes the programs and targets at the output size (again: what the last
  // start made goes first). The constructor starts.
  void start();
  void end();

  // ---- the loaded pair -----------------------------------------------------
  // Takes the meshes of the loaded faces again.
  void updateMesh();
  // Forgets the face when it is loaded (none: both), so it is loaded again
  // when next shown.
  void forget(const FaceRef& face);
  std::pair<FaceRef, FaceRef> loadedPair() const { return {fromFace_.lock(), toFace_.lock()}; }

  // ---- movie frames ---------------------------------------------------------
  // Renders the frame into the texture (output size, top row of the frame in
  // texture row 0). 1 when rendered, 0 past the end (the texture is untouched),
  // -1 when a picture of the frame's faces cannot be read (pictureProblem).
  // When the texture was given for the previous frame number and the new
  // frame shows the same picture (a face held still), the texture already
  // holds it and is left as it is: callers that draw into the texture
  // themselves between frames must not count on that, the movie writer does not.
  int renderToTexture(std::uint32_t texture, int frame);
  // Draws the frame on the CPU straight into `out` (resized to the output
  // size; YUV 4:2:0), the same picture renderToTexture draws: 0 past the end,
  // 1 drawn, 2 when previousDrawn and the frame shows the picture of the
  // frame before, drawn here last (out is left as it is), -1 when a picture
  // of the frame's faces cannot be read (pictureProblem).
  int drawMovieFrame(YuvFrame& out, int frame, bool previousDrawn);
  // How drawMovieFrame's sources are made from the crop pictures (by default
  // the decoded picture converted, with half-size chroma for a JPEG;
  // MorphSource::fromPixels). Tests and benchmarks put in a slower or a
  // counting one. Before the first movie frame.
  void setSourcePreparer(PreparedPictures<MorphSource>::Prepare prepare);
  // Why the last movie frame refused could not be drawn: the picture file of
  // a face that is gone or changed since the face was made, named with the
  // reason. Any thread.
  std::string pictureProblem() const;

  // ---- the preview's frame ---------------------------------------------------
  // Shows the moment (loads its pair unless it is loaded); nothing is drawn
  // until drawShown or capture asks for it.
  void show(const TimelinePlace& place);
  // Draws the shown frame into the target at the target's size (GL
  // orientation: row 0 is the bottom row): in one pass, or, without the
  // one-pass program, the output-size frame scaled into it.
  void drawShown(const FrameBufferObject& target);
  // Changes whenever the shown frame may look different (another moment,
  // pair, mesh or target), so a view drawn at one version is current while
  // it stays.
  std::uint64_t shownVersion() const { return shownVersion_; }
  // The shown frame at the output size, upright; null without targets.
  Image capture();

 private:
  // Frame `frame` at `fps`: 0 shown, 1 past the end.
  int seekFrameAtRate(int frame, int fps);
  void loadPair(const FaceRef& fromFace, const FaceRef& toFace);
  // The faces' meshes into fromMesh_ and toMesh_, refined for the pair when
  // the settings ask for it.
  void takeMeshes(const FaceRef& fromFace, const FaceRef& toFace);
  // Notes the ratio and draws it where the mode asks for.
  void showRatio(float ratio);
  // Draws the frame of the loaded pair at the ratio into frameTexture_.
  void renderFrame(float ratio);
  // Draws the frame straight into the texture renderToTexture was given;
  // false when it cannot (no one-pass program), and nothing was done.
  bool renderDirect(float ratio);
  // Brings frameTexture_ up to date after frames were drawn only elsewhere.
  void refreshFrame();
  // Both warps and the dissolve into the bound target, at its viewport.
  void drawOnePass(float ratio, bool topRowFirst);
  bool hasOnePass() const { return meshProgram_ != nullptr && morphProgram_ != nullptr && morphProgram_->program != 0; }
  // The face the morph turns to after the loaded pair's second face (none
  // at the end of a movie that ends on the last face).
  FaceRef faceAfterPair() const;
  static std::shared_ptr<const MorphSource> prepareSource(const Image& picture);
  static std::shared_ptr<const PixelBuffer> preparePixels(const Image& picture);
  std::uint32_t uploadPicture(const Image& picture);

  MorphTimeline timeline_;
  MorphSettings settings_;
  FrameSize outputSize_{};
  int movieRate_ = 30;
  std::int32_t outputWidth_ = 0, outputHeight_ = 0;

  // The loaded pair: faces, their place, their crop pictures' textures and
  // ids, their meshes. Guarded by the GL lock, like everything below.
  std::weak_ptr<FaceItem> fromFace_, toFace_;
  int toIndex_ = -1;  // the second face's place in the list
  std::uint32_t fromPicture_ = 0, toPicture_ = 0;
  std::uint64_t fromPictureId_ = 0, toPictureId_ = 0;
  trimesh fromMesh_{}, toMesh_{};
  trimesh work_{};  // the interpolated mesh of the frame being drawn
  // The last pair refined: its pictures, the meshes it was refined from and
  // the result.
  struct RefineMemo {
    std::uint64_t fromPicture = 0, toPicture = 0;
    trimesh fromMesh{}, toMesh{};
    std::optional<RefinedPair> refined;
  };
  std::unique_ptr<RefineMemo> refineMemo_ = std::make_unique<RefineMemo>();

  // Programs and output-size targets.
  std::uint32_t fromWarp_ = 0, toWarp_ = 0;
  FrameBufferObject* warpTarget_ = nullptr;
  BlendStage* blend_ = nullptr;
  TextureProgram* meshProgram_ = nullptr;
  TextureProgram* scaleProgram_ = nullptr;
  MorphProgram* morphProgram_ = nullptr;
  std::uint32_t frameTexture_ = 0;  // the output-size frame capture reads
  // frameTexture_ lags behind: it should show the loaded pair at staleRatio_.
  bool texStale_ = false;
  float staleRatio_ = 0;
  float shownRatio_ = 0;
  std::uint64_t shownVersion_ = 1;

  // Rendering straight into a movie frame (renderToTexture).
  std::uint32_t direct_ = 0;  // the texture while renderToTexture runs, else 0
  int directFrame_ = -1;
  bool directDrawn_ = false;
  // What was drawn last into a renderToTexture texture; pictures and meshes
  // count through contentGeneration_, which every change of them bumps.
  struct DirectFrame {
    std::uint32_t texture = 0;
    int frame = -1;
    std::uint32_t fromPicture = 0, toPicture = 0;
    float ratio = 0;
    std::uint64_t generation = 0;
  };
  DirectFrame lastDirect_{};
  std::uint64_t contentGeneration_ = 1;
  // Why a picture of the loaded pair's textures could not be read (they
  // then show white), or empty; and the reason of the last refused movie frame.
  std::string pairProblem_;
  std::string pictureProblem_;

  // Drawing movie frames on the CPU (drawMovieFrame).
  bool cpuFrame_ = false;  // while drawMovieFrame seeks: showRatio only notes the ratio
  struct CpuFrame {
    int frame = -1;
    std::uint64_t fromPicture = 0, toPicture = 0;  // crop picture ids
    float ratio = 0;
    std::uint64_t generation = 0;
  };
  CpuFrame lastCpu_{};
  // The crop pictures prepared for drawing, the face after the pair prepared
  // ahead on a worker while the pair plays: for the CPU renderer the pair
  // and the next face, for GL textures the decoded pixels of the next face
  // (the pair is in its textures). Thread-safe themselves.
  std::unique_ptr<PreparedPictures<MorphSource>> cpuSources_ =
      std::make_unique<PreparedPictures<MorphSource>>(3, &FrameRenderer::prepareSource);
  PreparedPictures<PixelBuffer> glPixels_{2, &FrameRenderer::preparePixels};
};

}  // namespace fyrnel
