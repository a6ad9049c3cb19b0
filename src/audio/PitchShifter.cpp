/*
 * Shifts the pitch of a mix input by way of a tap that runs the audio through a filter. The tap
 * refers to its processor weakly and carries a copy of the pitch, while a bounded process-wide
 * list holds recent processors.
 */
#include "audio/PitchShifter.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

#include "platform/Log.h"
#include "platform/media/AudioFilter.h"

namespace fyrnel {
namespace {

constexpr std::size_t kKeptProcessors = 10;

std::atomic<std::size_t> gCreated{0};

struct KeptList {
  std::mutex mutex;
  std::deque<std::shared_ptr<PitchShifter>> list;
};

KeptList& kept() {
  static KeptList* k = new KeptList();  // lives as long as the process
  return *k;
}

// The tap: a pitch shift over the whole track through rubberband.
class PitchTap final : public media::AudioTapProcessor {
 public:
  PitchTap(std::weak_ptr<PitchShifter> processor, float cents)
      : processor_(std::move(processor)), cents_(cents) {}

  bool process(media::PcmBuffer& buffer) override {
    // A pitch set after applyTo is picked up here; once the processor is gone the last copy is
    // used.
    if (auto p = processor_.lock()) cents_ = p->pitch();
    debugLine("Prepare callback,rate=%f", static_cast<double>(buffer.sampleRate));
    bool ok = true;
    if (cents_ != 0 && buffer.frames() > 0) {
      // Asking for as many frames as came in keeps the track's length unchanged.
      auto shifted = media::stretchPcm(buffer, media::pitchFilter(PitchShifter::ratioForCents(cents_)),
                                       buffer.frames());
      if (shifted) {
        buffer = std::move(*shifted);
      } else {
        logLine("Pitch shift failed; the track stays silent");
        ok = false;
      }
    }
    debugLine("Unprepare callback");
    return ok;
  }

 private:
  std::weak_ptr<PitchShifter> processor_;
  float cents_;
};

}  // namespace

std::shared_ptr<PitchShifter> PitchShifter::create() {
  gCreated.fetch_add(1);
  // The constructor is private, so make_shared cannot reach it.
  return std::shared_ptr<PitchShifter>(new PitchShifter());
}

PitchShifter::~PitchShifter() = default;

void PitchShifter::applyTo(media::AudioMixInputParameters& params) {
  // weak_from_this needs a shared owner, which create provides.
  params.setAudioTapProcessor(std::make_shared<PitchTap>(weak_from_this(), pitch_));
}

// 1200 cents is an octave: 1200 gives 2, -1200 gives 0.5 and 0 gives 1.
double PitchShifter::ratioForCents(double cents) { return std::pow(2.0, cents / 1200.0); }

void PitchShifter::keep(std::shared_ptr<PitchShifter> processor) {
  KeptList& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  // Dropping a processor here does not stop its tap, which goes on with the pitch it last read.
  k.list.push_back(std::move(processor));
  while (k.list.size() > kKeptProcessors) k.list.pop_front();
}

std::size_t PitchShifter::keptCount() {
  KeptList& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.list.size();
}

std::size_t PitchShifter::createdCount() { return gCreated.load(); }

}  // namespace fyrnel
