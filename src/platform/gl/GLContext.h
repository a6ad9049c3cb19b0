#pragma once
// The one process-wide OpenGL ES 2.0 context (EGL on Mesa, no window needed)
// and the recursive lock that guards it.
//
// Every GL call in the system happens between acquireGL() and releaseGL().
// The lock is recursive; a depth counter makes the context current on the
// calling thread at the outermost acquisition and clears it at the outermost
// release, so a thread that holds no lock has no current context.
#include <functional>
#include <string>

#include <EGL/egl.h>

namespace fyrnel {

// The shared context: display and context handles. Null until created.
struct SharedGLContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

// Opens an initialised EGL display, or returns EGL_NO_DISPLAY.
using GLDisplayOpener = std::function<EGLDisplay()>;
// Mesa's surfaceless platform, falling back to the default display.
EGLDisplay openDefaultGLDisplay();

// Creates an OpenGL ES 2.0 context on the display the opener gives. Fills
// *error with a readable reason and returns an empty record on failure.
SharedGLContext createGLContext(const GLDisplayOpener& opener, std::string* error);

// Installs the shared context (once; later calls keep the first one).
// Returns false with *error set when no context could be made.
bool createSharedGLContext(std::string* error);
// The installed context, or an empty record before a successful creation.
const SharedGLContext& sharedGLContext();
bool hasSharedGLContext();

// Whether a GPU render node (/dev/dri/renderD*) can be opened by this
// process: without one, Mesa's GL is a software rasteriser. Makes no context.
bool hasUsableRenderNode();

// The GL lock.
const SharedGLContext& acquireGL();
void releaseGL();
// Depth of the calling thread's nesting (meaningful only while holding the lock).
int glLockDepth();

// Makes the shared context current on the calling thread (the lock must be held).
void makeSharedContextCurrent();

// Holds the GL lock for a scope.
class GLLock {
 public:
  GLLock() { acquireGL(); }
  ~GLLock() { releaseGL(); }
  GLLock(const GLLock&) = delete;
  GLLock& operator=(const GLLock&) = delete;
};

}  // namespace fyrnel
