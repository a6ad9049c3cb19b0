#pragma once
// Shader programs of the rendering core and the records that hold them with
// their uniform locations. Create and release under the GL lock.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/RenderTargets.h"

namespace fyrnel {

// Compiles both shaders, binds "g_vVertex" to location 0 and each listed
// attribute to its location, links. Returns the program, or 0 after printing
// the compiler's or linker's log.
std::uint32_t buildProgram(const char* vertexSource, const char* fragmentSource,
                           const std::vector<std::pair<std::string, std::uint32_t>>& attributes = {});

namespace shaders {
extern const char* const kTextureVertex;
extern const char* const kTextureFragment;
extern const char* const kBlendVertex;
extern const char* const kBlendFragment;
extern const char* const kMaskVertex;
extern const char* const kMaskFragment;
extern const char* const kMorphVertex;
extern const char* const kMorphFragment;
}  // namespace shaders

// The simple texture program: warps face images and presents frames.
struct TextureProgram {
  std::uint32_t program = 0;
  std::int32_t imageTexture = -1;  // "g_sImageTexture"
};

// The cross-dissolve program with its own output target.
struct BlendStage {
  std::uint32_t program = 0;
  FrameBufferObject* target = nullptr;
  std::int32_t fTexture = -1;  // "fTexture"
  std::int32_t bTexture = -1;  // "bTexture"
  std::int32_t alpha = -1;     // "alpha"
};

// The masked-image program.
struct MaskProgram {
  std::uint32_t program = 0;
  std::int32_t imageTexture = -1;  // "g_sImageTexture"
  std::int32_t maskTexture = -1;   // "g_sMaskTexture"
};

// Both warps of a morph frame and their cross-dissolve in one pass: each
// destination triangle samples picture A and picture B at their own mesh
// positions and writes A * alpha + B * (1 - alpha). The same picture as two
// warps into targets followed by the blend stage (one 8-bit rounding instead
// of three), at a third of the fill work; movie frames are drawn this way.
struct MorphProgram {
  std::uint32_t program = 0;
  std::int32_t imageA = -1;  // "g_sImageA"
  std::int32_t imageB = -1;  // "g_sImageB"
  std::int32_t alpha = -1;   // "alpha"
};

TextureProgram* createTextureProgram();
void releaseTextureProgram(TextureProgram* p);
// A stage whose output target has the given size.
BlendStage* createBlendStage(int width, int height);
// Deletes the program and the output target with its texture.
void releaseBlendStage(BlendStage* s);
MaskProgram* createMaskProgram();
void releaseMaskProgram(MaskProgram* p);
MorphProgram* createMorphProgram();
void releaseMorphProgram(MorphProgram* p);

}  // namespace fyrnel
