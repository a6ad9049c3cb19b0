#pragma once
// Synthetic faces for the face tests: a plausible frontal face in the
// face record's landmark layout, placed anywhere in image space.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "face/FaceTypes.h"
#include "face/PointFile.h"
#include "platform/Image.h"
#include "platform/Log.h"

namespace fyrnel::test {

// The 68-point markup of an average frontal face in a unit box (x right, y down;
// the chin reaches slightly below 1).
inline constexpr float kMeanFace68[68][2] = {
    {0.0792f, 0.3392f}, {0.0829f, 0.4570f}, {0.0968f, 0.5756f}, {0.1221f, 0.6919f}, {0.1687f, 0.8003f},
    {0.2398f, 0.8957f}, {0.3257f, 0.9771f}, {0.4223f, 1.0433f}, {0.5318f, 1.0608f}, {0.6413f, 1.0398f},
    {0.7381f, 0.9723f}, {0.8244f, 0.8896f}, {0.8948f, 0.7925f}, {0.9394f, 0.6815f}, {0.9611f, 0.5622f},
    {0.9706f, 0.4418f}, {0.9712f, 0.3221f}, {0.1638f, 0.2492f}, {0.2178f, 0.2043f}, {0.2913f, 0.1924f},
    {0.3675f, 0.2036f}, {0.4393f, 0.2331f}, {0.5864f, 0.2281f}, {0.6602f, 0.1959f}, {0.7375f, 0.1824f},
    {0.8132f, 0.1928f}, {0.8708f, 0.2353f}, {0.5153f, 0.3186f}, {0.5162f, 0.3962f}, {0.5171f, 0.4738f},
    {0.5182f, 0.5532f}, {0.4337f, 0.6041f}, {0.4755f, 0.6208f}, {0.5207f, 0.6343f}, {0.5659f, 0.6188f},
    {0.6071f, 0.6016f}, {0.2524f, 0.3311f}, {0.2987f, 0.3026f}, {0.3557f, 0.3030f}, {0.4037f, 0.3387f},
    {0.3525f, 0.3500f}, {0.2968f, 0.3505f}, {0.6313f, 0.3341f}, {0.6791f, 0.2965f}, {0.7360f, 0.2947f},
    {0.7829f, 0.3213f}, {0.7403f, 0.3418f}, {0.6850f, 0.3437f}, {0.3532f, 0.7462f}, {0.4146f, 0.7191f},
    {0.4777f, 0.7068f}, {0.5227f, 0.7171f}, {0.5698f, 0.7054f}, {0.6352f, 0.7157f}, {0.6995f, 0.7394f},
    {0.6394f, 0.8052f}, {0.5764f, 0.8354f}, {0.5254f, 0.8417f}, {0.4764f, 0.8375f}, {0.4138f, 0.8100f},
    {0.3801f, 0.7500f}, {0.4780f, 0.7451f}, {0.5234f, 0.7489f}, {0.5711f, 0.7433f}, {0.6724f, 0.7442f},
    {0.5725f, 0.7766f}, {0.5240f, 0.7834f}, {0.4776f, 0.7785f},
};

// The mean face scaled to `size` pixels with its unit box's top-left corner at
// (left, top): 66 landmarks, eye centres, and forehead points mirrored up across
// the line of the jaw ends. Every other entry is 0.
inline mm syntheticFace(float left, float top, float size) {
  mm p;
  std::memset(&p, 0, sizeof p);
  int j = 0;
  for (int i = 0; i < 68; ++i) {
    if (i == 60 || i == 64) continue;  // inner mouth corners are not kept
    p.x[j] = left + kMeanFace68[i][0] * size;
    p.y[j] = top + kMeanFace68[i][1] * size;
    ++j;
  }
  auto mean4 = [&](int a, int b, int c, int d, int to) {
    p.x[to] = (p.x[a] + p.x[b] + p.x[c] + p.x[d]) * 0.25f;
    p.y[to] = (p.y[a] + p.y[b] + p.y[c] + p.y[d]) * 0.25f;
  };
  mean4(37, 38, 40, 41, 66);
  mean4(43, 44, 46, 47, 67);
  const float line = (p.y[0] + p.y[16]) * 0.5f;
  for (int k = 0; k < 7; ++k) {
    p.x[120 + k] = p.x[2 + 2 * k];
    p.y[120 + k] = 2 * line - p.y[2 + 2 * k];
  }
  return p;
}

// Bounding box of landmarks 0..65.
struct Box {
  float minX, maxX, minY, maxY;
};
inline Box landmarkBox(const mm& p) {
  Box b{p.x[0], p.x[0], p.y[0], p.y[0]};
  for (int i = 1; i < 66; ++i) {
    b.minX = std::min(b.minX, p.x[i]);
    b.maxX = std::max(b.maxX, p.x[i]);
    b.minY = std::min(b.minY, p.y[i]);
    b.maxY = std::max(b.maxY, p.y[i]);
  }
  return b;
}

// A flat grey picture: JPEG keeps it close to 128, far from the crop's white.
inline cv::Mat greyPicture(int w, int h) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(128, 128, 128)); }

// Writes a stored face (point file, picture and thumbnail) named `name` into `folder`.
inline void writeStoredFace(const std::filesystem::path& folder, const std::string& name, const mm& points,
                            float relativeRatio, const cv::Mat& picture, bool withThumb = true) {
  std::filesystem::create_directories(folder);
  writePointFile(folder / (name + ".pt"), points, relativeRatio);
  writeFileAtomic(folder / (name + ".jpg"), Image::fromPixels(picture).jpegData(0.85));
  if (withThumb) writeFileAtomic(folder / (name + "_thumb.jpg"), Image::fromPixels(greyPicture(40, 40)).jpegData(0.7));
}

// Points the resource folder at a fresh empty folder for the life of the object.
class ScopedResources {
 public:
  ScopedResources() {
    const char* old = std::getenv("FYRNEL_RESOURCES");
    if (old) old_ = old;
    dir_ = std::filesystem::path(std::getenv("FYRNEL_HOME")) / "resources";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("FYRNEL_RESOURCES", dir_.c_str(), 1);
  }
  ~ScopedResources() {
    if (old_.empty()) {
      ::unsetenv("FYRNEL_RESOURCES");
    } else {
      ::setenv("FYRNEL_RESOURCES", old_.c_str(), 1);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string old_;
};

// Collects log lines for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    setLogSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~LogCapture() { setLogSink({}); }
  bool contains(std::string_view text) const {
    for (const auto& l : lines_) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string all() const {
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out;
  }

 private:
  std::vector<std::string> lines_;
};

// Number of entries in a folder (0 when it does not exist).
inline std::size_t entryCount(const std::filesystem::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    ++n;
  }
  return n;
}

}  // namespace fyrnel::test
