/*
 * Creates a windowless OpenGL ES context and lends it to one thread at a time.
 * createSharedGLContext fills gShared, and callers then bracket their GL work with acquireGL and
 * releaseGL, which use the mutex and gDepth to bind the context on the way in and unbind it on the
 * way out. Without a created context the bracket still locks and counts, but nothing becomes
 * current.
 */
#include "platform/gl/GLContext.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <EGL/eglext.h>

#include "platform/Log.h"

namespace fyrnel {
namespace {

SharedGLContext gShared;
std::once_flag gLockOnce;
pthread_mutex_t gLock;
int gDepth = 0;  // guarded by gLock

// Called by each function that takes the lock, so threads arriving together for the first time
// initialise the mutex once. releaseGL can skip it because an acquireGL has gone before.
void initLock() {
  std::call_once(gLockOnce, [] {
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) {
      std::fprintf(stderr, "create mutex attribute error. msg:%s\n", std::strerror(rc));
      pthread_mutex_init(&gLock, nullptr);
      return;
    }
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&gLock, &attr);
    pthread_mutexattr_destroy(&attr);
  });
}

// Matches whole names in a space-separated list, because strstr alone would also find a name that
// is only the start of a longer one. A null list counts as empty.
bool hasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

EGLDisplay initialised(EGLDisplay d) {
  if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  if (eglInitialize(d, &major, &minor) != EGL_TRUE) return EGL_NO_DISPLAY;
  return d;
}

}  // namespace

EGLDisplay openDefaultGLDisplay() {
  // Client extensions are queried without a display. EGL implementations lacking them return null,
  // which leads to the default display below.
  const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (hasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
      EGLDisplay d = initialised(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
      if (d != EGL_NO_DISPLAY) return d;
    }
  }
  return initialised(eglGetDisplay(EGL_DEFAULT_DISPLAY));
}

SharedGLContext createGLContext(const GLDisplayOpener& opener, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return SharedGLContext{};
  };
  EGLDisplay display = opener ? opener() : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY) {
    return fail("no EGL display: neither the surfaceless platform nor the default display could be opened");
  }
  // eglCreateContext makes a context for whichever API is bound on the calling thread, so this
  // must come first.
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
    return fail("the EGL display does not offer OpenGL ES");
  }
  const char* exts = eglQueryString(display, EGL_EXTENSIONS);
  EGLConfig config = nullptr;
  // With either extension a context may be created with a null config; otherwise one with 8 bits
  // per channel has to be chosen.
  if (!hasExtension(exts, "EGL_KHR_no_config_context") && !hasExtension(exts, "EGL_MESA_configless_context")) {
    const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                              EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLint n = 0;
    // eglChooseConfig can succeed and still match nothing, so the count is tested as well.
    if (eglChooseConfig(display, attribs, &config, 1, &n) != EGL_TRUE || n < 1) {
      return fail("no EGL configuration for OpenGL ES 2.0");
    }
  }
  const EGLint ctxAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, ctxAttribs);
  if (context == EGL_NO_CONTEXT) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "0x%04X", eglGetError());
    return fail(std::string("could not create an OpenGL ES 2.0 context (EGL error ") + buf + ")");
  }
  // A trial run: binding without a surface can fail even though the context was created, and it is
  // better reported here than at the first GL call.
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
    eglDestroyContext(display, context);
    return fail("the OpenGL ES context cannot be made current without a surface");
  }
  // Unbound again, because a context can be current on only one thread and the next acquireGL may
  // come from another.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return SharedGLContext{display, context};
}

bool createSharedGLContext(std::string* error) {
  initLock();
  pthread_mutex_lock(&gLock);
  // Tested under the lock, so two callers cannot both create a context. A failed attempt leaves
  // gShared empty, and a later call tries again.
  bool ok = gShared.context != EGL_NO_CONTEXT;
  if (!ok) {
    gShared = createGLContext(openDefaultGLDisplay, error);
    ok = gShared.context != EGL_NO_CONTEXT;
  }
  pthread_mutex_unlock(&gLock);
  return ok;
}

const SharedGLContext& sharedGLContext() { return gShared; }
bool hasSharedGLContext() { return gShared.context != EGL_NO_CONTEXT; }

bool hasUsableRenderNode() {
  // The kernel numbers render nodes from 128 (at most 64 of them).
  for (int minor = 128; minor < 192; ++minor) {
    const std::string node = "/dev/dri/renderD" + std::to_string(minor);
    // Opening for reading and writing tests this process's permissions as well as the node's
    // existence.
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

void makeSharedContextCurrent() {
  if (gShared.context == EGL_NO_CONTEXT) return;
  // Skips the EGL call when the context is already current on this thread.
  if (eglGetCurrentContext() != gShared.context) {
    eglMakeCurrent(gShared.display, EGL_NO_SURFACE, EGL_NO_SURFACE, gShared.context);
  }
}

const SharedGLContext& acquireGL() {
  initLock();
  pthread_mutex_lock(&gLock);
  // Only the outermost acquisition binds. For two nested pairs gDepth runs 0, 1, 2, 1, 0: the
  // context is bound at the first step and unbound at the last.
  if (gDepth == 0) makeSharedContextCurrent();
  ++gDepth;
  return gShared;
}

// Must be called by the thread that called acquireGL, once per call, since it changes gDepth while
// still holding the mutex.
void releaseGL() {
  int was = gDepth--;
  if (was == 1 && gShared.context != EGL_NO_CONTEXT) {
    // Unbinding comes before the unlock: while the context is current here, eglMakeCurrent on the
    // next thread to get the lock would fail.
    eglMakeCurrent(gShared.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  pthread_mutex_unlock(&gLock);
}

int glLockDepth() { return gDepth; }

}  // namespace fyrnel
