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

}  // namespace fyrnel
