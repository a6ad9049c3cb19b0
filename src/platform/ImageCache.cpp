/*
 * Keeps decoded pixels by id in a list ordered by last use, with a map from each id to its list
 * node and a running total of bytes. A lookup moves its node to the front, and trimming drops
 * nodes from the back. List, map and total change together under one mutex.
 */
#include "platform/ImageCache.h"

namespace fyrnel {

ImageCache::ImageCache(std::size_t capacityBytes) : capacity_(capacityBytes) {}

std::optional<cv::Mat> ImageCache::get(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(id);
  if (it == index_.end()) return std::nullopt;
  // Splicing relinks the node without copying it, so the iterator held in index_ stays valid.
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->pixels;
}

void ImageCache::put(std::uint64_t id, const cv::Mat& pixels) {
  std::size_t bytes = pixels.total() * pixels.elemSize();
  std::lock_guard lock(mutex_);
  if (auto it = index_.find(id); it != index_.end()) {
    used_ -= it->second->bytes;
    lru_.erase(it->second);
    index_.erase(it);
  }
  // A picture larger than the whole cache is not kept.
  if (bytes > capacity_) return;
  lru_.push_front(Entry{id, pixels, bytes});
  index_[id] = lru_.begin();
  used_ += bytes;
  trimLocked();
}

void ImageCache::erase(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(id);
  if (it == index_.end()) return;
  used_ -= it->second->bytes;
  lru_.erase(it->second);
  index_.erase(it);
}

void ImageCache::setCapacity(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  capacity_ = bytes;
  trimLocked();
}

std::size_t ImageCache::capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

std::size_t ImageCache::usedBytes() const {
  std::lock_guard lock(mutex_);
  return used_;
}

// The caller holds mutex_, which is not recursive, so this must not lock it again.
void ImageCache::trimLocked() {
  while (used_ > capacity_ && !lru_.empty()) {
    used_ -= lru_.back().bytes;
    index_.erase(lru_.back().id);
    lru_.pop_back();
  }
}

}  // namespace fyrnel
