// The CPU renderer's span kernels side by side: the CPU time of drawing one
// transition frame into YUV 4:2:0 on one thread, per kernel this processor
// runs, at 1280 x 1280 (square) and 1080 x 1920 (portrait), two London faces
// found, cropped and meshed as an export makes them, morphing over frames 1
// to 29 of a second. Kernels take turns within every round (the machine is
// shared); the minimum and the median of the rounds are printed, with each
// kernel's ratio to the plain C++ loop measured in the same rounds.
//
// Usage: fyrnel_bench_kernels [rounds]   (default 5)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "face/FaceItem.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "render/CpuMorph.h"
#include "render/MorphDraw.h"
#include "render/FrameRenderer.h"
#include "settings/Settings.h"

using namespace fyrnel;
namespace fs = std::filesystem;

namespace {

const fs::path kLondon = fs::path(FYRNEL_DATA_DIR) / "faces" / "london";

// CPU time of this thread, seconds.
double threadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

const char* nameOf(MorphKernel k) {
  switch (k) {
    case MorphKernel::Plain: return "plain C++";
    case MorphKernel::Avx2: return "AVX2 gathers";
    case MorphKernel::Avx512: return "AVX-512 gathers";
    case MorphKernel::Avx512Vbmi: return "AVX-512 byte permutes";
    case MorphKernel::Best: break;
  }
  return "best";
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  setLogSink([](std::string_view) {});
  const std::vector<fs::path> photos = bench::photosIn(kLondon);
  if (photos.size() < 3) {
    std::fprintf(stderr, "3 photos needed in %s\n", kLondon.c_str());
    return 1;
  }
  std::vector<MorphKernel> kernels;
  for (MorphKernel k : {MorphKernel::Plain, MorphKernel::Avx2, MorphKernel::Avx512, MorphKernel::Avx512Vbmi}) {
    if (morphKernelAvailable(k)) kernels.push_back(k);
  }
  std::printf("one transition frame on one thread, CPU ms, %d rounds of 29 frames, kernels taking turns\n", rounds);

  for (const bench::MovieSize& size : bench::kMovieSizes) {
    MorphSettings settings;
    settings.screenMode = size.mode;
    FaceRef faces[2];
    for (int i = 0; i < 2; ++i) {
      faces[i] = FaceItem::prepareFromImage(Image::fromFile(photos[static_cast<std::size_t>(i) * 2]), nullptr,
                                            settings);
      if (!faces[i]) {
        std::fprintf(stderr, "no face on %s\n", photos[static_cast<std::size_t>(i) * 2].c_str());
        return 1;
      }
    }
    // As the movie writer prepares them: JPEG crops with half-size chroma.
    auto prepare = [](const Image& picture) {
      return MorphSource::fromPixels(picture.pixels(), MorphSourceForm::Yuv,
                                     picture.encodedFormat() == ImageFormat::Jpeg ? ChromaDetail::Half
                                                                                  : ChromaDetail::Full);
    };
    const auto a = prepare(faces[0]->cropImage);
    const auto b = prepare(faces[1]->cropImage);
    const trimesh& meshA = faces[0]->cropMesh;
    const trimesh& meshB = faces[1]->cropMesh;
    const std::int32_t n = std::min(meshA.stnum, meshB.stnum);
    trimesh fromMesh = meshA, toMesh = meshB;
    fromMesh.stnum = toMesh.stnum = n;
    auto list = std::make_shared<FaceList>(FaceList{faces[0], faces[1]});
    FrameRenderer view(list, settings);
    YuvFrame frame;
    frame.allocate(view.outputWidth(), view.outputHeight());

    std::vector<std::vector<double>> times(kernels.size());
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t k = 0; k < kernels.size(); ++k) {
        const double c0 = threadCpu();
        for (int f = 1; f < 30; ++f) {
          const float ratio = static_cast<float>(f) / 30.0f;
          trimesh destination{};
          interpolateMesh(destination, fromMesh, toMesh, ratio);
          drawMorphYuv(frame, a.get(), fromMesh, b.get(), toMesh, destination, 1.0f - ratio, 1, kernels[k]);
        }
        times[k].push_back((threadCpu() - c0) / 29 * 1e3);
      }
    }
    std::printf("\n%s %dx%d (pictures %dx%d and %dx%d)\n", size.name, frame.width, frame.height, a->width(),
                a->height(), b->width(), b->height());
    std::printf("  %-24s %8s %8s %16s\n", "kernel", "min ms", "median", "median / plain");
    for (std::size_t k = 0; k < kernels.size(); ++k) {
      std::printf("  %-24s %8.2f %8.2f %16.2f\n", nameOf(kernels[k]), *std::min_element(times[k].begin(), times[k].end()),
                  medianOf(times[k]), medianOf(times[k]) / medianOf(times[0]));
    }
    std::fflush(stdout);
  }
  return 0;
}
