#include "audio/MusicObj.h"

#include <algorithm>
#include <cmath>

#include "platform/StoredNames.h"
#include "platform/media/Composition.h"

namespace fyrnel {

namespace {

// A stored number pinned to [lo, hi]; what is not a number reads as 0, as a
// missing key does.
float pinned(float v, float lo, float hi) {
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, lo, hi);
}

}  // namespace

MusicObj MusicObj::noMusic() {
  MusicObj m;
  m.musicurl = std::string();
  m.vol = 1;
  return m;
}

MusicObj MusicObj::defaultsFor(const MusicItem& item) {
  MusicObj m = noMusic();
  m.musicurl = item.url;
  m.musictype = item.type;
  m.musiclen = item.dur > 0 ? item.dur : 0;
  return m;
}

void MusicObj::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeString(stored::kMusicUrlKey, musicurl);
  coder.encodeInt32(stored::kMusicTypeKey, musictype);
  coder.encodeFloat(stored::kMusicLengthKey, musiclen);
  coder.encodeFloat(stored::kMusicRateKey, rate);
  coder.encodeFloat(stored::kMusicStartKey, st);
  coder.encodeFloat(stored::kMusicEndKey, et);
  coder.encodeInt32(stored::kMusicRangeModeKey, mode);
  coder.encodeFloat(stored::kMusicVolumeKey, vol);
  coder.encodeFloat(stored::kMusicFadeInKey, fadein);
  coder.encodeFloat(stored::kMusicFadeOutKey, fadeout);
  coder.encodeFloat(stored::kMusicPitchKey, pitch);
}

MusicObj MusicObj::initWithCoder(const KeyedUnarchiver& coder) {
  MusicObj m;
  m.musicurl = coder.decodeString(stored::kMusicUrlKey);
  m.musictype = coder.decodeInt32(stored::kMusicTypeKey);
  // A damaged or foreign archive may hold numbers no music screen gives;
  // they are pinned to what the screens give (speed 1/4..4 or 0 for 1,
  // volume 0..32, pitch within two octaves, times 0..kMaxMusicSeconds) so the
  // mix stays one the audio filters and the encoder accept.
  m.musiclen = pinned(coder.decodeFloat(stored::kMusicLengthKey), 0, kMaxMusicSeconds);
  const float rate = coder.decodeFloat(stored::kMusicRateKey);
  m.rate = rate > 0.0f ? std::clamp(rate, 0.25f, 4.0f) : 0.0f;
  m.st = pinned(coder.decodeFloat(stored::kMusicStartKey), 0, kMaxMusicSeconds);
  m.et = pinned(coder.decodeFloat(stored::kMusicEndKey), 0, kMaxMusicSeconds);
  m.mode = coder.decodeInt32(stored::kMusicRangeModeKey);
  m.vol = pinned(coder.decodeFloat(stored::kMusicVolumeKey), 0, 32);
  m.fadein = pinned(coder.decodeFloat(stored::kMusicFadeInKey), 0, kMaxMusicSeconds);
  m.fadeout = pinned(coder.decodeFloat(stored::kMusicFadeOutKey), 0, kMaxMusicSeconds);
  m.pitch = pinned(coder.decodeFloat(stored::kMusicPitchKey), -2400, 2400);
  return m;
}

std::shared_ptr<media::Asset> MusicObj::fullvideoass() const {
  MusicItem item;
  item.url = musicurl.value_or(std::string());
  item.type = musictype;
  auto location = item.fullurl();
  if (!location) return nullptr;
  return media::FileAsset::open(*location);
}

std::shared_ptr<DVObj> MusicObj::dvobj() const {
  std::shared_ptr<const media::Asset> audio;
  if (auto source = fullvideoass(); source && source->firstTrack(media::MediaKind::Audio)) {
    audio = media::Composition::plainCopy(*source, true, false);
  }
  auto d = std::make_shared<DVObj>(audio);
  d->st = st;
  d->et = et;
  d->mode = static_cast<float>(mode);
  d->rate = rate;
  d->vol = vol;
  d->fadein = fadein;
  d->fadeout = fadeout;
  d->pitch = pitch;
  return d;
}

std::shared_ptr<VideoItem> MusicObj::fullass(float maxLength) const { return dvobj()->recreateAss(maxLength); }

std::shared_ptr<media::AudioMix> MusicObj::recreateMix(std::int32_t trackID, float dur) const {
  return dvobj()->recreateMix(trackID, dur);
}

}  // namespace fyrnel
