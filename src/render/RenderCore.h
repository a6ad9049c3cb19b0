#pragma once
// Start-up of the rendering core: the shared OpenGL ES 2.0 context and the GL
// lock (platform/gl/GLContext.h), with depth testing off.
#include <string>

#include "platform/gl/GLContext.h"

namespace fyrnel {

// Once, on the main thread, before any view is made. Returns false (with a
// log line and *error set) when no GL context can be created, for example
// when no EGL display is available; later calls return the first outcome.
bool initRenderCore(std::string* error = nullptr);

}  // namespace fyrnel
