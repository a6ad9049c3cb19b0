#pragma once
// dlib's shape predictor (an ensemble of regression trees, the 68-point
// landmark model) evaluated straight from one flat block of memory: a file
// mapped into memory is ready at once, where dlib rebuilds its own predictor
// from the .dat number by number (a third of a second for the 68-point
// model). The result is dlib's own, point for point: the same features are
// read (dlib's own functions), the same trees walked, the same floats added
// in the same order.
//
// The block, all in native 32-bit words:
//   u32 parts, cascades, trees (per cascade), splits (per tree), features (per cascade), 3 x u32 zero
//   f32 initial shape [2 * parts]
//   per cascade: u32 anchor [features]; then per cascade: f32 delta [features][2]
//   per cascade and tree: {u32 first, u32 second, f32 threshold} [splits]
//   per cascade and tree: f32 leaf [splits + 1][2 * parts]
// Every tree is complete (splits + 1 leaves, a power of two), as dlib's
// trainer makes them.
//
// Threads: a ShapeForest is only read after it is made; any number of
// threads may call it at once. It does not own the block.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <dlib/image_processing/full_object_detection.h>
#include <dlib/matrix.h>
#include <dlib/opencv/cv_image.h>

namespace fyrnel {

class ShapeForest {
 public:
  // A view of a flat block (which must stay where it is while the view is
  // used, aligned to 4 bytes); none, with the reason, when the block is not
  // one (sizes that do not add up, an index out of range).
  static std::optional<ShapeForest> view(std::span<const std::byte> block, std::string* problem);

  std::size_t numParts() const { return parts_; }
  // dlib::shape_predictor::operator() for a grey picture.
  dlib::full_object_detection operator()(const dlib::cv_image<unsigned char>& picture,
                                         const dlib::rectangle& box) const;

 private:
  struct Split {
    std::uint32_t first, second;
    float threshold;
  };
  std::uint32_t parts_ = 0, cascades_ = 0, trees_ = 0, splits_ = 0, features_ = 0;
  dlib::matrix<float, 0, 1> initial_;
  std::vector<std::vector<unsigned long>> anchors_;
  std::vector<std::vector<dlib::vector<float, 2>>> deltas_;
  const Split* splitData_ = nullptr;
  const float* leafData_ = nullptr;
};

// Reads dlib's serialized shape predictor (the form of the .dat file) from
// `in` and gives its flat block. Throws dlib::serialization_error when the
// stream is not one, or the trees are not all alike.
std::vector<std::byte> flattenShapePredictor(std::istream& in);

}  // namespace fyrnel
