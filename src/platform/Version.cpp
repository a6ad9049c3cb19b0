#include "platform/Version.h"

namespace fyrnel {

// FYRNEL_VERSION comes from the build (the project's version), given to this
// source only, so that a new version rebuilds one file.
const char* versionText() { return FYRNEL_VERSION; }

}  // namespace fyrnel
