#pragma once
// What face pictures are turned into before they are drawn (decoded RGBA
// pixels for a GL texture, MorphSources for the CPU renderer), kept by
// picture id, with preparation ahead of need on a worker thread of the
// store's own: the player asks for the face after the current pair while the
// pair plays, so the frame loop finds it ready when the pair moves on
// instead of decoding and converting it in the middle of the movie.
//
// Bounded: at most `capacity` pictures are held (one being prepared counts);
// adding one lets the least recently asked-for prepared one go. A picture
// being prepared is never let go, so for a moment there may be more.
//
// Threads: every member may be called from any thread. A picture asked for
// with get and not prepared ahead is prepared on the calling thread; one
// being prepared ahead is waited for, not prepared twice. The destructor
// skips preparations not yet begun and waits for the one under way.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Image.h"

namespace fyrnel {

template <typename T>
class PreparedPictures {
 public:
  // Turns a picture into what is drawn; null when it cannot. Called on any
  // thread, for different pictures at once.
  using Prepare = std::function<std::shared_ptr<const T>(const Image&)>;

  PreparedPictures(std::size_t capacity, Prepare prepare) : state_(std::make_shared<State>()) {
    state_->capacity = std::max<std::size_t>(1, capacity);
    state_->prepare = std::move(prepare);
  }
  ~PreparedPictures() {
    {
      std::lock_guard lock(state_->mutex);
      state_->closing = true;
    }
    worker_.reset();
  }
  PreparedPictures(const PreparedPictures&) = delete;
  PreparedPictures& operator=(const PreparedPictures&) = delete;

  // The picture prepared: at once when it is held, after its preparation
  // when that is under way, else prepared now on this thread. Null for none.
  std::shared_ptr<const T> get(const Image& picture) {
    if (!picture) return nullptr;
    const std::uint64_t id = picture.id();
    std::unique_lock lock(state_->mutex);
    Entry* e = state_->find(id);
    if (e != nullptr) {
      e->used = ++state_->clock;
      state_->ready.wait(lock, [&] {
        e = state_->find(id);
        return e == nullptr || e->ready;
      });
      if (e != nullptr) return e->value;
    }
    // Not held (or its preparation ahead failed): prepared here, and kept.
    state_->add(id);
    lock.unlock();
    std::shared_ptr<const T> value;
    try {
      value = state_->prepare(picture);
    } catch (...) {
      state_->settle(id, nullptr, false);
      throw;
    }
    state_->settle(id, value, true);
    return value;
  }

  // Starts preparing the picture on the worker unless it is held or under
  // way; either way it counts as asked for now.
  void prefetch(const Image& picture) {
    if (!picture) return;
    const std::uint64_t id = picture.id();
    dispatch::SerialQueue* worker = nullptr;
    {
      std::lock_guard lock(state_->mutex);
      if (Entry* e = state_->find(id)) {
        e->used = ++state_->clock;
        return;
      }
      if (!worker_) {
        try {
          worker_ = std::make_unique<dispatch::SerialQueue>();
        } catch (const std::system_error&) {
          return;  // no thread to be had (a process limit): prepared when asked for
        }
      }
      state_->add(id);
      worker = worker_.get();
    }
    worker->post([state = state_, picture, id] {
      {
        std::lock_guard lock(state->mutex);
        if (state->closing) return;
      }
      try {
        state->settle(id, state->prepare(picture), true);
      } catch (...) {
        // The one who needs it prepares it again and sees the failure.
        state->settle(id, nullptr, false);
      }
    });
  }

  // Lets every prepared picture go (those under way go when they are done).
  void clear() {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->entries, [](const Entry& e) { return e.ready; });
  }

  // Pictures held or being prepared.
  std::size_t size() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
  }

 private:
  struct Entry {
    std::uint64_t id = 0;
    std::uint64_t used = 0;  // when last asked for
    bool ready = false;
    std::shared_ptr<const T> value;
  };
  // Shared with the worker's tasks, which may outlive a call.
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<Entry> entries;
    std::uint64_t clock = 0;
    std::size_t capacity = 1;
    bool closing = false;
    Prepare prepare;

    Entry* find(std::uint64_t id) {
      for (Entry& e : entries) {
        if (e.id == id) return &e;
      }
      return nullptr;
    }
    // A new entry under preparation, making room first (mutex held).
    void add(std::uint64_t id) {
      while (entries.size() >= capacity) {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
          if (it->ready && (oldest == entries.end() || it->used < oldest->used)) oldest = it;
        }
        if (oldest == entries.end()) break;
        entries.erase(oldest);
      }
      entries.push_back(Entry{id, ++clock, false, nullptr});
    }
    // The preparation of id is done: kept, or (failed) dropped.
    void settle(std::uint64_t id, std::shared_ptr<const T> value, bool keep) {
      std::lock_guard lock(mutex);
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id != id || it->ready) continue;
        if (keep) {
          it->ready = true;
          it->value = std::move(value);
        } else {
          entries.erase(it);
        }
        break;
      }
      ready.notify_all();
    }
  };

  std::shared_ptr<State> state_;
  std::unique_ptr<dispatch::SerialQueue> worker_;  // made at the first prefetch, under the state's mutex
};

}  // namespace fyrnel
