#pragma once
// The application's store page, rating page, privacy notice and support
// address, from config.json in the resources. Missing or malformed values
// read as empty.
#include <QString>

namespace editor {

struct AppLinks {
  QString storeURL;
  QString rateURL;
  QString privacyURL;
  QString supportEmail;
};

// Read once per call from <resources>/config.json.
AppLinks appLinks();

}  // namespace editor
