// Loading the landmark model: the model file mapped and checked whole
// (openModelFile: header, content hash, the .dat's size and hash, the face
// detector read) against dlib's own load of the same model, the .dat read
// into a dlib::shape_predictor and the face detector unpacked from dlib's
// packed copy (get_frontal_face_detector), the two side by side as the
// program did them. Each is timed --rounds times (default 5) in one run; the
// table gives the minimum and the median, and the ratio of the medians.
//
//   fyrnel_bench_model_load [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include "detect/LandmarkModel.h"
#include "detect/ModelCache.h"
#include "platform/Paths.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
  double min, median;
};

Stats statsOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(3, std::atoi(argv[i + 1]));
  }
  const fs::path dat =
      fyrnel::resolveModelFile(fyrnel::paths::resourceDir() / "model.bundle" / "model" / "main_clnf_general.txt");
  const fs::path cache = fyrnel::paths::cacheDir();
  std::string problem;
  // Made (or found sound) once before the rounds: the rounds time a later run's load.
  if (!fyrnel::loadModelCache(dat, cache, &problem)) {
    std::fprintf(stderr, "the model file cannot be made: %s\n", problem.c_str());
    return 1;
  }
  std::vector<double> mapped, dlibLoad;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    auto model = fyrnel::openModelFile(cache / fyrnel::kModelCacheName, dat, &problem);
    mapped.push_back(msSince(start));
    if (!model) {
      std::fprintf(stderr, "the model file cannot be opened: %s\n", problem.c_str());
      return 1;
    }
    start = Clock::now();
    auto detector = std::async(std::launch::async, [] { return dlib::get_frontal_face_detector(); });
    dlib::shape_predictor predictor;
    dlib::deserialize(dat.string()) >> predictor;
    detector.get();
    dlibLoad.push_back(msSince(start));
  }
  const Stats ours = statsOf(mapped), theirs = statsOf(dlibLoad);
  std::printf("landmark model load, %d rounds (min / median ms)\n", rounds);
  std::printf("  model file mapped and checked   %7.1f / %7.1f\n", ours.min, ours.median);
  std::printf("  dlib: .dat + packed detector    %7.1f / %7.1f\n", theirs.min, theirs.median);
  std::printf("  ratio of the medians            %7.3f\n", ours.median / theirs.median);
  return 0;
}
