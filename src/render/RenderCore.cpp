/*
 * Brings up the shared GL context and tells from its renderer string whether GL draws in software.
 */
#include "render/RenderCore.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cctype>

#include "platform/Log.h"

namespace fyrnel {

bool initRenderCore(std::string* error) {
  std::string why;
  if (!createSharedGLContext(&why)) {
    logLine("GL init failed: %s", why.c_str());
    if (error != nullptr) *error = why;
    return false;
  }
  GLLock lock;
  glDisable(GL_DEPTH_TEST);
  return true;
}

std::string glRendererName() {
  if (!hasSharedGLContext()) return {};
  GLLock lock;
  // glGetString returns null on an error, and a std::string must not be built from null.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name != nullptr ? std::string(name) : std::string();
}

bool isSoftwareRasteriser(const std::string& rendererName) {
  std::string name = rendererName;
  // Lower-casing makes the match ignore case; the unsigned char parameter keeps tolower defined
  // for bytes above 127.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (name.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace fyrnel
