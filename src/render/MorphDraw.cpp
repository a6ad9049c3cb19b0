/*
 * Turns triangle meshes into vertex arrays and draws face pictures through them. A frame starts
 * with interpolateMesh, which places the destination mesh between two faces. Then either warpImage
 * runs per face and blendTextures mixes the results, or drawMorph does both in one pass.
 * Corresponding triangles share an index across meshes, so the meshes of one draw need equally
 * long lists. All but interpolateMesh need a current GL context.
 */
#include "render/MorphDraw.h"

#include <algorithm>
#include <vector>

#include <GLES2/gl2.h>

namespace fyrnel {

void interpolateMesh(trimesh& out, const trimesh& a, const trimesh& b, float t) {
  int n = std::clamp(a.stnum, 0, trimesh::kCapacity);
  out.stnum = n;
  auto mix = [t](float av, float bv) {
    float tb = t * bv;
    // The b term is rounded to float before the sum while the a term stays in double, so
    // regrouping can change the last bit. For a = 0.2, b = 0.6, t = 0.25 it gives 0.15 + 0.15 =
    // 0.3; t = 0 and t = 1 return a and b exactly.
    return static_cast<float>(static_cast<double>(1.0f - t) * static_cast<double>(av) + static_cast<double>(tb));
  };
  for (int i = 0; i < n; ++i) {
    const tri& p = a.st[i];
    const tri& q = b.st[i];
    tri& o = out.st[i];
    o.x1 = mix(p.x1, q.x1);
    o.y1 = mix(p.y1, q.y1);
    o.x2 = mix(p.x2, q.x2);
    o.y2 = mix(p.y2, q.y2);
    o.x3 = mix(p.x3, q.x3);
    o.y3 = mix(p.y3, q.y3);
  }
}

namespace {

// Clip-space y of a mesh y (0 = top of the picture): the top lands in the
// target's top rows, or in row 0 with topRowFirst.
float clipY(float y, bool topRowFirst) {
  // y = 0 gives 1, y = 0.25 gives 0.5 and y = 1 gives -1; topRowFirst negates these.
  const float up = static_cast<float>(2.0 * (1.0 - static_cast<double>(y)) - 1.0);
  return topRowFirst ? -up : up;
}

// 12 floats per triangle: for each corner the destination's clip x, y and
// the source's texture u, v.
void warpVertices(std::vector<float>& v, int n, const trimesh& sourceMesh, const trimesh& destinationMesh,
                  bool topRowFirst) {
  v.resize(static_cast<std::size_t>(n) * 12);
  float* p = v.data();
  // x goes from 0..1 to -1..1, so 0.75 becomes 0.5. v is flipped because mesh y runs down: the
  // picture's top is sampled at v = 1.
  auto vertex = [&p, topRowFirst](float dx, float dy, float sx, float sy) {
    *p++ = 2.0f * dx - 1.0f;
    *p++ = clipY(dy, topRowFirst);
    *p++ = sx;
    *p++ = 1.0f - sy;
  };
  for (int i = 0; i < n; ++i) {
    const tri& d = destinationMesh.st[i];
    const tri& s = sourceMesh.st[i];
    vertex(d.x1, d.y1, s.x1, s.y1);
    vertex(d.x2, d.y2, s.x2, s.y2);
    vertex(d.x3, d.y3, s.x3, s.y3);
  }
}

// Keeps a bad count from indexing past the mesh's fixed array.
int triangles(const trimesh& m) { return std::clamp(m.stnum, 0, trimesh::kCapacity); }

}  // namespace

void drawWarp(const TextureProgram& program, std::uint32_t sourceTexture, const trimesh& sourceMesh,
              const trimesh& destinationMesh, bool topRowFirst) {
  // The count comes from the source mesh; the destination must have at least as many triangles.
  const int n = triangles(sourceMesh);
  if (n <= 0 || program.program == 0) return;
  std::vector<float> v;
  warpVertices(v, n, sourceMesh, destinationMesh, topRowFirst);
  glUseProgram(program.program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sourceTexture);
  glUniform1i(program.imageTexture, 0);
  // GL reads this client memory at the draw call, so v must live until then and no array buffer
  // may be bound, or the pointer would be taken as an offset.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, v.data());
  glEnableVertexAttribArray(0);
  glDrawArrays(GL_TRIANGLES, 0, 3 * n);
  glDisableVertexAttribArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void warpImage(const TextureProgram& program, std::uint32_t framebuffer, int width, int height,
               std::uint32_t sourceTexture, std::uint32_t targetTexture, const trimesh& sourceMesh,
               const trimesh& destinationMesh) {
  bindRenderTarget(framebuffer, targetTexture, width, height);
  glViewport(0, 0, width, height);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  drawWarp(program, sourceTexture, sourceMesh, destinationMesh, false);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Leaves framebuffer 0 bound, so a caller drawing elsewhere must bind its target again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_BLEND);
}

void drawMorph(const MorphProgram& program, std::uint32_t textureA, const trimesh& meshA, std::uint32_t textureB,
               const trimesh& meshB, const trimesh& destinationMesh, float alpha, bool topRowFirst) {
  const int n = triangles(destinationMesh);
  if (n <= 0 || program.program == 0) return;
  std::vector<float> a;
  warpVertices(a, n, meshA, destinationMesh, topRowFirst);
  // Only u, v for three corners; the positions are already in a, as both pictures land on the same
  // triangles.
  std::vector<float> b(static_cast<std::size_t>(n) * 6);
  float* p = b.data();
  for (int i = 0; i < n; ++i) {
    const tri& s = meshB.st[i];
    for (float f : {s.x1, 1.0f - s.y1, s.x2, 1.0f - s.y2, s.x3, 1.0f - s.y3}) *p++ = f;
  }
  glUseProgram(program.program);
  // Unit 1 is set up first so that unit 0 ends up active.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, textureB);
  glUniform1i(program.imageB, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textureA);
  glUniform1i(program.imageA, 0);
  glUniform1f(program.alpha, alpha);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, a.data());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, b.data());
  glEnableVertexAttribArray(1);
  glDrawArrays(GL_TRIANGLES, 0, 3 * n);
  glDisableVertexAttribArray(1);
  glDisableVertexAttribArray(0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

std::uint32_t blendTextures(const BlendStage& stage, std::uint32_t textureA, std::uint32_t textureB, float alpha) {
  if (stage.target == nullptr) return 0;
  // Strip order is bottom left, top left, bottom right, top right; the coordinates follow the same
  // corners, so nothing is flipped.
  static const GLfloat kPositions[] = {-1, -1, -1, 1, 1, -1, 1, 1};
  static const GLfloat kCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};
  glUseProgram(stage.program);
  glDisable(GL_BLEND);
  // Neither input may be the stage's own texture: sampling the texture being rendered to is
  // undefined in GL.
  bindRenderTarget(stage.target->framebuffer, stage.target->texture, static_cast<int>(stage.target->width),
                   static_cast<int>(stage.target->height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textureA);
  glUniform1i(stage.fTexture, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, textureB);
  glUniform1i(stage.bTexture, 1);
  glUniform1f(stage.alpha, alpha);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kPositions);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kCoords);
  glEnableVertexAttribArray(1);
  if (stage.program != 0) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  // Unit 1 is still active here, so this releases B; the next two calls release A.
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return stage.target->texture;
}

}  // namespace fyrnel
