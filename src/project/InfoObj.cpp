/*
 * Stores a summary's face count and length under two keys and reads them back. A record of another
 * class is refused before either key is read.
 */
#include "project/InfoObj.h"

#include "platform/StoredNames.h"

namespace fyrnel {

void InfoObj::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeInt32(stored::kSummaryFacesKey, np);
  coder.encodeFloat(stored::kSummaryDurationKey, fd);
}

std::optional<InfoObj> InfoObj::initWithCoder(const KeyedUnarchiver& coder) {
  if (coder.className() != stored::kSummaryClass) return std::nullopt;
  InfoObj info;
  info.np = coder.decodeInt32(stored::kSummaryFacesKey);
  info.fd = coder.decodeFloat(stored::kSummaryDurationKey);
  return info;
}

}  // namespace fyrnel
