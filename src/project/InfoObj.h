#pragma once
// The summary shown in the project list: number of photos and length.
#include <cstdint>
#include <optional>

#include "platform/KeyedArchive.h"
#include "platform/StoredNames.h"

namespace fyrnel {

class InfoObj : public Archivable {
 public:
  std::int32_t np = 0;  // number of faces
  float fd = 0;         // length in seconds

  // Keys "photo" and "duration".
  std::string archiveClassName() const override { return stored::kSummaryClass; }
  void encodeWithCoder(KeyedArchiver& coder) const override;
  static std::optional<InfoObj> initWithCoder(const KeyedUnarchiver& coder);
};

}  // namespace fyrnel
