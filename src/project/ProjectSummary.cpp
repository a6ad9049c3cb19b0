/*
 * Stores a project's face count and length in a keyed archive and reads them back under the same
 * two keys.
 */
#include "project/ProjectSummary.h"

#include "platform/StoredNames.h"

namespace fyrnel {

void ProjectSummary::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeInt32(stored::kSummaryFacesKey, np);
  coder.encodeFloat(stored::kSummaryDurationKey, fd);
}

std::optional<ProjectSummary> ProjectSummary::initWithCoder(const KeyedUnarchiver& coder) {
  // An archive of another class is refused before a value is read.
  if (coder.className() != stored::kSummaryClass) return std::nullopt;
  ProjectSummary info;
  info.np = coder.decodeInt32(stored::kSummaryFacesKey);
  info.fd = coder.decodeFloat(stored::kSummaryDurationKey);
  return info;
}

}  // namespace fyrnel
