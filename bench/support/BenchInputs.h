#pragma once
// What the render benchmarks draw: the two movie shapes they measure, and the
// photos the faces are made from.
//
// Plain values and functions; any thread.
#include <filesystem>
#include <vector>

#include "settings/ScreenMode.h"

namespace bench {

// A movie shape and its name in the printed tables.
struct MovieSize {
  fyrnel::ScreenMode mode;
  const char* name;
};
// Square 1280 x 1280 and portrait 1080 x 1920.
inline constexpr MovieSize kMovieSizes[] = {{fyrnel::ScreenMode::Square, "square"},
                                            {fyrnel::ScreenMode::Portrait, "portrait"}};

// The .jpg files of a folder, sorted by name; empty when it cannot be read.
std::vector<std::filesystem::path> photosIn(const std::filesystem::path& folder);

}  // namespace bench
