#pragma once

namespace fyrnel::media {

// Once per process: FFmpeg's own console messages limited to errors (the
// media layer reports failures itself).
void initMedia();

}  // namespace fyrnel::media
