/*
 * Caps FFmpeg encoder threads at six, or fewer on smaller machines.
 */
#include "platform/media/EncoderThreads.h"

#include <algorithm>

#include "platform/UsableCores.h"

namespace fyrnel::media {

int encoderThreads() { return std::min(usableCores(), kMaxEncoderThreads); }

}  // namespace fyrnel::media
