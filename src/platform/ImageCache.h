#pragma once
// A bounded, least-recently-used cache of decoded pictures, shared by all
// Image objects. Its size comes from FYRNEL_IMAGE_CACHE_MB (default 512 MiB).
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <opencv2/core.hpp>

namespace fyrnel {

class ImageCache {
 public:
  static ImageCache& shared();
  explicit ImageCache(std::size_t capacityBytes);

  std::optional<cv::Mat> get(std::uint64_t id);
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

}  // namespace fyrnel
