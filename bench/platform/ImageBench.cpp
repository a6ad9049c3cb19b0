// Image benchmarks. Compare each of ours with the OpenCV reference of the
// same run: absolute times on shared machines mean little.
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/Image.h"
#include "platform/decode/ColourProfile.h"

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

// The same photo tagged with a wide-gamut profile (Adobe RGB primaries) in
// an APP2 segment: decoding plus the conversion to sRGB.
void BM_ImageFromEncodedWithProfile(benchmark::State& state) {
  const double primaries[6] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06}, white[2] = {0.3127, 0.3290};
  const std::vector<std::uint8_t> icc = rgbProfile(primaries, white);
  Bytes tagged = photo();
  Bytes app2 = {0xFF, 0xE2, 0, 0};
  const char mark[] = "ICC_PROFILE";
  app2.insert(app2.end(), mark, mark + sizeof mark);
  app2.insert(app2.end(), {1, 1});
  app2.insert(app2.end(), icc.begin(), icc.end());
  app2[2] = static_cast<std::uint8_t>((app2.size() - 2) >> 8);
  app2[3] = static_cast<std::uint8_t>((app2.size() - 2) & 0xFF);
  tagged.insert(tagged.begin() + 2, app2.begin(), app2.end());
  for (auto _ : state) {
    Image img = Image::fromEncoded(tagged);
    benchmark::DoNotOptimize(img.id());
  }
}
BENCHMARK(BM_ImageFromEncodedWithProfile)->Unit(benchmark::kMillisecond);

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
