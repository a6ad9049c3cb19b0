// The .pts reader (68-point annotation files): any text either parses to 68
// finite points, which write back to a text that parses to the same points,
// or is refused with a reason.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "face/PtsFile.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::sandbox();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<Markup68> points = parsePts(text, error);
  if (!points) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (const cv::Point2d& p : *points) FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
  std::string again;
  const std::optional<Markup68> back = parsePts(ptsText(*points), again);
  FUZZ_CHECK(back.has_value() && again.empty());
  for (std::size_t i = 0; i < points->size(); ++i) FUZZ_CHECK((*back)[i] == (*points)[i]);
  return 0;
}
