// Image benchmarks. Compare each of ours with the OpenCV reference of the
// same run: absolute times on shared machines mean little.
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/Image.h"

namespace {
using namespace fyrnel;

const Bytes& photo() {
  static Bytes bytes = *readWholeFile(std::filesystem::path(FYRNEL_DATA_DIR) / "faces/london/001_03.jpg");
  return bytes;
}

void BM_Reference_OpenCvDecode(benchmark::State& state) {
  for (auto _ : state) {
    cv::Mat m = cv::imdecode(photo(), cv::IMREAD_COLOR);
    benchmark::DoNotOptimize(m.data);
  }
}
BENCHMARK(BM_Reference_OpenCvDecode)->Unit(benchmark::kMillisecond);

// Full check of the file structure plus decode.
void BM_ImageFromEncoded(benchmark::State& state) {
  for (auto _ : state) {
    Image img = Image::fromEncoded(photo());
    benchmark::DoNotOptimize(img.id());
  }
}
BENCHMARK(BM_ImageFromEncoded)->Unit(benchmark::kMillisecond);

// Pixels of a picture already decoded: a cache hit.
void BM_ImagePixelsCached(benchmark::State& state) {
  Image img = Image::fromEncoded(photo());
  for (auto _ : state) benchmark::DoNotOptimize(img.pixels().data);
}
BENCHMARK(BM_ImagePixelsCached);

// Keeping computed pixels (a crop picture) losslessly encoded.
void BM_ImageFromPixels(benchmark::State& state) {
  cv::Mat m = cv::imdecode(photo(), cv::IMREAD_COLOR);
  for (auto _ : state) benchmark::DoNotOptimize(Image::fromPixels(m).id());
}
BENCHMARK(BM_ImageFromPixels)->Unit(benchmark::kMillisecond);

void BM_Reference_OpenCvResize(benchmark::State& state) {
  cv::Mat m = cv::imdecode(photo(), cv::IMREAD_COLOR);
  for (auto _ : state) {
    cv::Mat out;
    cv::resize(m, out, cv::Size(200, 200), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_Reference_OpenCvResize)->Unit(benchmark::kMillisecond);

void BM_ImageLimitSize(benchmark::State& state) {
  Image img = Image::fromEncoded(photo());
  for (auto _ : state) benchmark::DoNotOptimize(img.limitSize(200).id());
}
BENCHMARK(BM_ImageLimitSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
