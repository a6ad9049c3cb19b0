#pragma once
// Addresses the share targets use, from config.json in the resources:
// the video-joining application's store page and the other applications
// listed under "Other App". Missing or malformed values read as empty.
#include <QList>
#include <QString>

struct OtherApp {
  QString name;
  QString url;
};

struct ShareConfig {
  QString joinVideoStoreURL;
  QList<OtherApp> otherApps;

  static ShareConfig load();
};
