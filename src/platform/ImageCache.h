#pragma once
// A bounded, least-recently-used store of decoded pictures, owned by the job
// or screen that decodes them (the command-line job, the document being
// edited, a face being loaded) and sized by it. Pictures made through a cache
// (Image::fromEncoded and the other factories take one) decode through it
// while it lives; once its owner lets it go they decode on demand again.
//
// Threads: every member may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <opencv2/core.hpp>

namespace fyrnel {

class ImageCache {
 public:
  explicit ImageCache(std::size_t capacityBytes);
  // A cache to hand to pictures (they keep a weak reference to it).
  static std::shared_ptr<ImageCache> create(std::size_t capacityBytes) {
    return std::make_shared<ImageCache>(capacityBytes);
  }

  std::optional<cv::Mat> get(std::uint64_t id);
  // A picture larger than the whole capacity is not kept.
  void put(std::uint64_t id, const cv::Mat& pixels);
  void erase(std::uint64_t id);

  void setCapacity(std::size_t bytes);
  std::size_t capacity() const;
  std::size_t usedBytes() const;

 private:
  struct Entry {
    std::uint64_t id;
    cv::Mat pixels;
    std::size_t bytes;
  };
  void trimLocked();

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index_;
};

// Capacities chosen by the owners: a job that makes or exports a movie keeps
// a few pictures (the photo being detected, its crop, the pair being drawn);
// the application a modest working set.
inline constexpr std::size_t kJobImageCacheBytes = std::size_t{32} << 20;
inline constexpr std::size_t kAppImageCacheBytes = std::size_t{96} << 20;

}  // namespace fyrnel
