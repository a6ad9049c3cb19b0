#include "editor/AppLinks.h"

#include "widgets/ResourceJson.h"

namespace editor {

AppLinks appLinks() {
  AppLinks links;
  const QJsonObject o = ui::resourceJsonObject("config.json");
  links.storeURL = o.value("storeURL").toString();
  links.rateURL = o.value("rateURL").toString();
  links.privacyURL = o.value("privacyURL").toString();
  links.supportEmail = o.value("supportEmail").toString();
  return links;
}

}  // namespace editor
