/*
 * Holds the GLSL sources of four programs and turns each into a heap record with its uniform
 * locations. The create functions go through buildProgram, which compiles both shaders, fixes the
 * attribute locations and links. A failed build still yields a record, with program 0 and
 * locations of -1, so callers test the program field and not the pointer. Each record goes back to
 * its matching release function, while the GL context that made it is current.
 */
#include "render/GLPrograms.h"

#include <cstdio>

#include <GLES2/gl2.h>

namespace fyrnel {

namespace shaders {
// One vec4 carries both inputs: x, y are the clip-space position and z, w the texture coordinates.
const char* const kTextureVertex =
    "attribute vec4 g_vVertex; varying vec2 g_vVSTexcoord; void main() { gl_Position = vec4( g_vVertex.x, "
    "g_vVertex.y,0.0,1.0 ); g_vVSTexcoord = vec2( g_vVertex.z, g_vVertex.w ); }";
const char* const kTextureFragment =
    "precision highp float; uniform sampler2D g_sImageTexture; varying vec2 g_vVSTexcoord; void main() { "
    "gl_FragColor = texture2D(g_sImageTexture, g_vVSTexcoord); }";
// Position and texture coordinates come as separate arrays. Both may supply two floats per vertex,
// since GL fills the missing z and w with 0 and 1.
const char* const kBlendVertex =
    "attribute vec4 g_vVertex; attribute vec4 inputTextureCoordinate; varying vec2 coord; void main() { "
    "gl_Position = vec4(g_vVertex.xy,0.0,1.0); coord = inputTextureCoordinate.xy; }";
// alpha is the weight of fTexture: 0.25 gives a quarter of it plus 0.75 of bTexture. Fragment
// shaders have no default float precision in GLES, hence a qualifier on each float declaration.
const char* const kBlendFragment =
    "uniform sampler2D fTexture; uniform sampler2D bTexture; uniform highp float alpha; varying highp vec2 "
    "coord; void main() { lowp vec4 fc=texture2D(fTexture,coord)*alpha; "
    "fc=texture2D(bTexture,coord)*(1.0-alpha)+fc; gl_FragColor = fc; }";
const char* const kMaskVertex =
    "attribute vec4 g_vVertex; attribute vec4 g_vVertex2; varying vec2 g_vVSTexcoord; varying vec2 "
    "g_vVSTexcoord2; void main() { gl_Position = vec4( g_vVertex.x, g_vVertex.y,0.0,1.0 ); g_vVSTexcoord = "
    "vec2( g_vVertex.z, g_vVertex.w ); g_vVSTexcoord2 = vec2( g_vVertex2.x, g_vVertex2.y ); }";
// Mask alpha below 0.5 counts as 0, the rest is kept: 0.4 becomes 0, 0.7 stays 0.7. The image's
// own alpha is ignored, and the colour comes out premultiplied by the mask.
const char* const kMaskFragment =
    "precision highp float; uniform sampler2D g_sImageTexture; uniform sampler2D g_sMaskTexture; varying vec2 "
    "g_vVSTexcoord; varying vec2 g_vVSTexcoord2; void main() { float a=texture2D(g_sMaskTexture, "
    "g_vVSTexcoord2).a; a=(a<0.5)?0.0:a; gl_FragColor = vec4(texture2D(g_sImageTexture, "
    "g_vVSTexcoord).rgb*a,a); }";
// Attribute 0: destination x, y (clip space) and picture A's u, v; attribute
// 1 ("g_vVertexB"): picture B's u, v.
const char* const kMorphVertex =
    "attribute vec4 g_vVertex; attribute vec2 g_vVertexB; varying vec2 g_vTexcoordA; varying vec2 g_vTexcoordB; "
    "void main() { gl_Position = vec4(g_vVertex.xy, 0.0, 1.0); g_vTexcoordA = g_vVertex.zw; "
    "g_vTexcoordB = g_vVertexB; }";
// alpha weights picture A, so a morph that is 0.3 of the way to B is drawn with 0.7.
const char* const kMorphFragment =
    "precision highp float; uniform sampler2D g_sImageA; uniform sampler2D g_sImageB; uniform float alpha; "
    "varying vec2 g_vTexcoordA; varying vec2 g_vTexcoordB; void main() { gl_FragColor = "
    "texture2D(g_sImageA, g_vTexcoordA) * alpha + texture2D(g_sImageB, g_vTexcoordB) * (1.0 - alpha); }";
}  // namespace shaders

namespace {

// Returns 0 on failure with nothing left to delete. The format must take exactly one string, the
// compiler's log.
GLuint compile(GLenum kind, const char* source, const char* format) {
  GLuint shader = glCreateShader(kind);
  if (shader == 0) return 0;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {0};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::printf(format, log);
    std::fflush(stdout);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::uint32_t buildProgram(const char* vertexSource, const char* fragmentSource,
                           const std::vector<std::pair<std::string, std::uint32_t>>& attributes) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, "VS shader error:%s\n");
  if (vs == 0) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, "FS shader error:%s\n");
  if (fs == 0) {
    // No program owns the vertex shader yet, so it would leak here.
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Bindings take effect only at the next link, so they must come before glLinkProgram. The
  // drawing code relies on these fixed numbers and never asks for a location.
  glBindAttribLocation(program, 0, "g_vVertex");
  for (const auto& [name, location] : attributes) glBindAttribLocation(program, location, name.c_str());
  glLinkProgram(program);
  char log[1024] = {0};
  GLsizei len = 0;
  // Read whether or not the link worked, so a driver's warnings on a good program are printed too.
  // Text beyond 1023 characters is cut off.
  glGetProgramInfoLog(program, sizeof log, &len, log);
  if (len > 0 && log[0] != '\0') {
    std::printf("LINK log:%s\n", log);
    std::fflush(stdout);
  }
  // Attached shaders are only marked for deletion here; they go when the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

TextureProgram* createTextureProgram() {
  auto* p = new TextureProgram;
  p->program = buildProgram(shaders::kTextureVertex, shaders::kTextureFragment);
  // Left at -1 without a program; GL silently ignores a uniform set at -1.
  if (p->program != 0) p->imageTexture = glGetUniformLocation(p->program, "g_sImageTexture");
  return p;
}

void releaseTextureProgram(TextureProgram* p) {
  // Null is accepted, so teardown can run on a player that holds no programs.
  if (p == nullptr) return;
  if (p->program != 0) glDeleteProgram(p->program);
  delete p;
}

BlendStage* createBlendStage(int width, int height) {
  auto* s = new BlendStage;
  s->program = buildProgram(shaders::kBlendVertex, shaders::kBlendFragment, {{"inputTextureCoordinate", 1}});
  if (s->program != 0) {
    s->fTexture = glGetUniformLocation(s->program, "fTexture");
    s->bTexture = glGetUniformLocation(s->program, "bTexture");
    s->alpha = glGetUniformLocation(s->program, "alpha");
  }
  // Made even when the program failed, so the target and the program have to be checked
  // separately.
  s->target = createOffscreenTarget(width, height);
  return s;
}

void releaseBlendStage(BlendStage* s) {
  if (s == nullptr) return;
  if (s->program != 0) glDeleteProgram(s->program);
  // blendTextures hands out this target's texture, so a name kept from it is invalid from here on.
  releaseOffscreenTarget(s->target);
  delete s;
}

MaskProgram* createMaskProgram() {
  auto* p = new MaskProgram;
  p->program = buildProgram(shaders::kMaskVertex, shaders::kMaskFragment, {{"g_vVertex2", 1}});
  if (p->program != 0) {
    p->imageTexture = glGetUniformLocation(p->program, "g_sImageTexture");
    p->maskTexture = glGetUniformLocation(p->program, "g_sMaskTexture");
  }
  return p;
}

void releaseMaskProgram(MaskProgram* p) {
  if (p == nullptr) return;
  if (p->program != 0) glDeleteProgram(p->program);
  delete p;
}

MorphProgram* createMorphProgram() {
  auto* p = new MorphProgram;
  // Location 1 matches the second array in drawMorph, two floats per corner.
  p->program = buildProgram(shaders::kMorphVertex, shaders::kMorphFragment, {{"g_vVertexB", 1}});
  if (p->program != 0) {
    p->imageA = glGetUniformLocation(p->program, "g_sImageA");
    p->imageB = glGetUniformLocation(p->program, "g_sImageB");
    p->alpha = glGetUniformLocation(p->program, "alpha");
  }
  return p;
}

void releaseMorphProgram(MorphProgram* p) {
  if (p == nullptr) return;
  if (p->program != 0) glDeleteProgram(p->program);
  delete p;
}

}  // namespace fyrnel
