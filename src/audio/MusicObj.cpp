#include "audio/MusicObj.h"

#include "platform/media/Composition.h"

namespace fyrnel {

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
  coder.encodeString("music", musicurl);
  coder.encodeInt32("musictype", musictype);
  coder.encodeFloat("musiclen", musiclen);
  coder.encodeFloat("rate", rate);
  coder.encodeFloat("st", st);
  coder.encodeFloat("et", et);
  coder.encodeInt32("mode", mode);
  coder.encodeFloat("vol", vol);
  coder.encodeFloat("fadein", fadein);
  coder.encodeFloat("fadeout", fadeout);
  coder.encodeFloat("pitch", pitch);
}

MusicObj MusicObj::initWithCoder(const KeyedUnarchiver& coder) {
  MusicObj m;
  m.musicurl = coder.decodeString("music");
  m.musictype = coder.decodeInt32("musictype");
  m.musiclen = coder.decodeFloat("musiclen");
  m.rate = coder.decodeFloat("rate");
  m.st = coder.decodeFloat("st");
  m.et = coder.decodeFloat("et");
  m.mode = coder.decodeInt32("mode");
  m.vol = coder.decodeFloat("vol");
  m.fadein = coder.decodeFloat("fadein");
  m.fadeout = coder.decodeFloat("fadeout");
  m.pitch = coder.decodeFloat("pitch");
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
