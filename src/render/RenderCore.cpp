#include "render/RenderCore.h"

#include <GLES2/gl2.h>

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
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name != nullptr ? std::string(name) : std::string();
}

bool isSoftwareRasteriser(const std::string& rendererName) {
  return rendererName.find("llvmpipe") != std::string::npos || rendererName.find("softpipe") != std::string::npos;
}

}  // namespace fyrnel
