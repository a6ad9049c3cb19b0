#pragma once
// An error as the media layer and its callers report it: a domain, a code
// and a text for people.
#include <string>

namespace fyrnel::media {

struct MediaError {
  std::string domain;
  int code = 0;
  std::string localizedDescription;
};

inline constexpr const char* kMediaErrorDomain = "fyrnel.media";

}  // namespace fyrnel::media
