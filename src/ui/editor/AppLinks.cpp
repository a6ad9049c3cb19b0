/*
 * Copies four strings from the JSON configuration resource into a plain struct, keeping no copy
 * between calls.
 */
#include "editor/AppLinks.h"

#include "platform/StoredNames.h"
#include "widgets/ResourceJson.h"

namespace editor {

AppLinks appLinks() {
  AppLinks links;
  const QJsonObject o = ui::resourceJsonObject(fyrnel::stored::kAppConfigFile);
  // An absent key gives an undefined value, which toString turns into an empty string.
  links.storeURL = o.value("storeURL").toString();
  links.rateURL = o.value("rateURL").toString();
  links.privacyURL = o.value("privacyURL").toString();
  links.supportEmail = o.value("supportEmail").toString();
  return links;
}

}  // namespace editor
