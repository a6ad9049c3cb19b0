#include "project/InfoObj.h"

namespace fyrnel {

void InfoObj::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeInt32("photo", np);
  coder.encodeFloat("duration", fd);
}

std::optional<InfoObj> InfoObj::initWithCoder(const KeyedUnarchiver& coder) {
  if (coder.className() != "InfoObj") return std::nullopt;
  InfoObj info;
  info.np = coder.decodeInt32("photo");
  info.fd = coder.decodeFloat("duration");
  return info;
}

}  // namespace fyrnel
