#pragma once
// The built-in sample set described by "default.json" in the resources.
#include <optional>
#include <string>
#include <vector>

#include "face/FaceItem.h"

namespace fyrnel {

// The sample faces with their crop and timing, in order; empty when
// "default.json" is missing or unusable or no face of it loads. When the set
// names its music, musicPath and musicStart receive it. The faces are loaded
// and cropped under the settings.
std::vector<FaceRef> loadSampleFaces(const MorphSettings& settings, std::optional<std::string>* musicPath,
                                     double* musicStart);

}  // namespace fyrnel
