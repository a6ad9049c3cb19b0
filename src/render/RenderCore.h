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

// The GL implementation's renderer string (GL_RENDERER), empty without a
// context. Any thread; takes the GL lock.
std::string glRendererName();
// True when GL itself draws on the CPU (Mesa's llvmpipe, softpipe or the
// classic software rasteriser, also under zink), where movie frames are
// cheaper drawn by the CPU renderer (CpuMorph.h). Pure; any thread.
bool isSoftwareRasteriser(const std::string& rendererName);

}  // namespace fyrnel
