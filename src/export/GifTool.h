#pragma once
// Making an animated GIF from a movie with the FFmpeg command-line tool:
// a palette pass (palettegen) and a conversion pass (paletteuse), each a
// run of the tool as a child process. Runs never overlap.
#include <filesystem>
#include <string>

namespace fyrnel {

// Checks once that the tool can be run; logs a clear line when it cannot.
bool initTool();

// Runs one tool command line (its first word stands for the tool itself).
// Returns the tool's exit status: 0 when it succeeded, non-zero when it
// failed, -1 when it could not be run or the line does not fit the command
// buffer.
int runTool(const std::string& commandLine);

// The two passes: the movie at 10 frames per second, `width` pixels wide
// (height keeping the aspect ratio), Lanczos scaling, a palette from the
// differences between frames, Sierra-2-4A dithering. Earlier outputs are
// removed first, so a failed run never leaves an old GIF behind. Returns true
// when the GIF was made; otherwise `why` (when given) says what went wrong.
bool saveGIF(int width, const std::filesystem::path& outmp4, const std::filesystem::path& outpng,
             const std::filesystem::path& outgif, std::string* why = nullptr);

// The tool's program: $FYRNEL_FFMPEG, else "ffmpeg" from PATH.
std::string toolProgram();

}  // namespace fyrnel
