/*
 * Turns dlib's nested shape predictor into one run of 32-bit words, and finds landmarks straight
 * from such a run. flattenShapePredictor writes the sections in the order in which
 * ShapeForest::view steps through them, so a change of layout has to be made in both. view copies
 * the initial shape, anchors and deltas into containers that dlib's feature function accepts, but
 * only points at the splits and leaves inside the block. The call operator indexes without bounds
 * checks and relies on the ones made in view.
 */
#include "detect/ShapeForest.h"

#include <cstring>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>

namespace fyrnel {

namespace {

// Five counts and three zero words; view reads the counts and ignores the rest.
constexpr std::size_t kHeadWords = 8;

// Appends the value's bytes in native order. Each value must be exactly 4 bytes wide, which is why
// the callers cast their indices: an unsigned long can be 8 bytes and would shift everything after
// it.
template <class T>
void append(std::vector<std::byte>& out, const T& value) {
  const auto* p = reinterpret_cast<const std::byte*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

}  // namespace

std::optional<ShapeForest> ShapeForest::view(std::span<const std::byte> block, std::string* problem) {
  auto refuse = [&](const char* why) -> std::optional<ShapeForest> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  // One test serves the whole block: its integers, floats and Split records all need 4-byte
  // alignment.
  if (reinterpret_cast<std::uintptr_t>(block.data()) % alignof(float) != 0) return refuse("misaligned");
  if (block.size() < kHeadWords * 4) return refuse("too short");
  std::uint32_t head[kHeadWords];
  std::memcpy(head, block.data(), sizeof head);
  ShapeForest f;
  f.parts_ = head[0];
  f.cascades_ = head[1];
  f.trees_ = head[2];
  f.splits_ = head[3];
  f.features_ = head[4];
  // Limits far above any trained model keep the sizes below from overflowing.
  if (f.parts_ == 0 || f.parts_ > 4096 || f.cascades_ == 0 || f.cascades_ > 256 || f.trees_ == 0 ||
      f.trees_ > 65536 || f.splits_ > 65535 || ((f.splits_ + 1) & f.splits_) != 0 || f.features_ == 0 ||
      f.features_ > 65536) {
    // The bit test refuses a split count that is not one less than a power of two: 15 & 16 is 0
    // and passes, 14 & 15 is 14 and does not. Zero passes too and means trees of a single leaf.
    return refuse("implausible sizes");
  }
  const std::uint64_t dims = 2ull * f.parts_;
  const std::uint64_t treeCount = std::uint64_t{f.cascades_} * f.trees_;
  // Three words per feature are one anchor and two delta floats; three per split are two indices
  // and a threshold. At the limits above the leaves take 2^24 trees * 2^16 leaves * 2^13 floats =
  // 2^53 words, so even the byte count fits in 64 bits.
  const std::uint64_t words = kHeadWords + dims + 3ull * f.cascades_ * f.features_ + treeCount * f.splits_ * 3 +
                              treeCount * (f.splits_ + 1ull) * dims;
  // Equality refuses surplus bytes as well as missing ones. From here on `at` can advance without
  // further tests against the end of the block.
  if (words * 4 != block.size()) return refuse("sizes that do not add up");

  const auto* base = reinterpret_cast<const std::uint32_t*>(block.data());
  const std::uint32_t* at = base + kHeadWords;
  auto floats = [](const std::uint32_t* p) { return reinterpret_cast<const float*>(p); };
  f.initial_.set_size(static_cast<long>(dims));
  std::memcpy(&f.initial_(0), at, dims * 4);
  at += dims;
  f.anchors_.resize(f.cascades_);
  for (auto& anchors : f.anchors_) {
    anchors.assign(at, at + f.features_);
    for (unsigned long a : anchors) {
      if (a >= f.parts_) return refuse("an anchor out of range");
    }
    at += f.features_;
  }
  f.deltas_.resize(f.cascades_);
  for (auto& deltas : f.deltas_) {
    deltas.resize(f.features_);
    const float* d = floats(at);
    for (std::uint32_t i = 0; i < f.features_; ++i) deltas[i] = dlib::vector<float, 2>(d[2 * i], d[2 * i + 1]);
    at += 2ull * f.features_;
  }
  // The cast below and the step of three words per split hold only while Split has no padding.
  static_assert(sizeof(Split) == 12 && alignof(Split) == 4);
  f.splitData_ = reinterpret_cast<const Split*>(at);
  // The tree walk uses both indices on the feature vector unchecked, so every split is tested once
  // here.
  for (std::uint64_t s = 0; s < treeCount * f.splits_; ++s) {
    if (f.splitData_[s].first >= f.features_ || f.splitData_[s].second >= f.features_) {
      return refuse("a split out of range");
    }
  }
  at += treeCount * f.splits_ * 3;
  f.leafData_ = floats(at);
  return f;
}

// Refines the shape in coordinates relative to the box: each cascade samples its features, then
// each of its trees adds the offsets of one leaf.
dlib::full_object_detection ShapeForest::operator()(const dlib::cv_image<unsigned char>& picture,
                                                    const dlib::rectangle& box) const {
  // dlib::shape_predictor::operator(), over the flat block.
  const std::size_t dims = 2ull * parts_;
  const std::size_t leaves = splits_ + 1ull;
  dlib::matrix<float, 0, 1> shape = initial_;
  std::vector<float> features;
  for (std::uint32_t c = 0; c < cascades_; ++c) {
    // Sampled once per cascade, from the shape the previous cascade left. The trees below change
    // `shape` but must all see these same values, so this cannot move into their loop.
    dlib::impl::extract_feature_pixel_values(picture, box, shape, initial_, anchors_[c], deltas_[c], features);
    for (std::uint32_t t = 0; t < trees_; ++t) {
      const std::size_t tree = std::size_t{c} * trees_ + t;
      const Split* splits = splitData_ + tree * splits_;
      std::size_t i = 0;
      // The children of node i are 2i+1 and 2i+2, and an index of splits_ or more is a leaf. With
      // 15 splits, the path 0, 1, 4, 9, 20 ends at leaf 20 - 15 = 5.
      while (i < splits_) {
        const Split& s = splits[i];
        i = features[s.first] - features[s.second] > s.threshold ? 2 * i + 1 : 2 * i + 2;
      }
      const float* leaf = leafData_ + (tree * leaves + (i - splits_)) * dims;
      float* out = &shape(0);
      for (std::size_t k = 0; k < dims; ++k) out[k] += leaf[k];
    }
  }
  // Only now does the shape leave box coordinates; storing the results as dlib::point rounds them
  // to whole pixels.
  const dlib::point_transform_affine toPicture = dlib::impl::unnormalizing_tform(box);
  std::vector<dlib::point> points(parts_);
  for (std::size_t i = 0; i < parts_; ++i) points[i] = toPicture(dlib::impl::location(shape, i));
  return dlib::full_object_detection(box, points);
}

// Reads the whole predictor and checks that it is uniform before writing, because the head has
// room for just one tree size and one feature count. Index ranges and the power-of-two rule are
// left to view.
std::vector<std::byte> flattenShapePredictor(std::istream& in) {
  // The members of dlib::shape_predictor, in the order its deserialize reads them.
  int version = 0;
  dlib::deserialize(version, in);
  if (version != 1) throw dlib::serialization_error("not a dlib shape predictor of version 1");
  dlib::matrix<float, 0, 1> initial;
  std::vector<std::vector<dlib::impl::regression_tree>> forests;
  std::vector<std::vector<unsigned long>> anchors;
  std::vector<std::vector<dlib::vector<float, 2>>> deltas;
  dlib::deserialize(initial, in);
  dlib::deserialize(forests, in);
  dlib::deserialize(anchors, in);
  dlib::deserialize(deltas, in);

  auto unlike = [] { throw dlib::serialization_error("the shape predictor's trees are not all alike"); };
  const std::uint32_t dims = static_cast<std::uint32_t>(initial.size());
  // The order matters: forests[0] is looked at only once forests is known not to be empty, and the
  // throw protects the forests[0][0] below.
  if (dims == 0 || dims % 2 != 0 || forests.empty() || forests[0].empty()) unlike();
  const std::uint32_t cascades = static_cast<std::uint32_t>(forests.size());
  const std::uint32_t trees = static_cast<std::uint32_t>(forests[0].size());
  const std::uint32_t splits = static_cast<std::uint32_t>(forests[0][0].splits.size());
  const std::uint32_t features = anchors.empty() ? 0 : static_cast<std::uint32_t>(anchors[0].size());
  if (anchors.size() != cascades || deltas.size() != cascades) unlike();
  for (std::uint32_t c = 0; c < cascades; ++c) {
    if (forests[c].size() != trees || anchors[c].size() != features || deltas[c].size() != features) unlike();
    for (const auto& tree : forests[c]) {
      if (tree.splits.size() != splits || tree.leaf_values.size() != splits + 1ull) unlike();
      for (const auto& leaf : tree.leaf_values) {
        if (leaf.size() != dims) unlike();
      }
    }
  }

  std::vector<std::byte> out;
  const std::uint64_t words = kHeadWords + dims + 3ull * cascades * features + 3ull * cascades * trees * splits +
                              std::uint64_t{cascades} * trees * (splits + 1ull) * dims;
  out.reserve(words * 4);
  // The head counts points, not coordinates: an initial shape of 136 values is stored as 68 parts.
  for (std::uint32_t w : {dims / 2, cascades, trees, splits, features, 0u, 0u, 0u}) append(out, w);
  for (long k = 0; k < initial.size(); ++k) append(out, initial(k));
  for (const auto& a : anchors) {
    for (unsigned long v : a) append(out, static_cast<std::uint32_t>(v));
  }
  for (const auto& d : deltas) {
    for (const auto& v : d) {
      append(out, v.x());
      append(out, v.y());
    }
  }
  for (const auto& forest : forests) {
    for (const auto& tree : forest) {
      for (const auto& s : tree.splits) {
        append(out, static_cast<std::uint32_t>(s.idx1));
        append(out, static_cast<std::uint32_t>(s.idx2));
        append(out, s.thresh);
      }
    }
  }
  // A second pass over the trees, since view expects the splits of all trees before the first
  // leaf.
  for (const auto& forest : forests) {
    for (const auto& tree : forest) {
      for (const auto& leaf : tree.leaf_values) {
        for (long k = 0; k < leaf.size(); ++k) append(out, leaf(k));
      }
    }
  }
  return out;
}

}  // namespace fyrnel
