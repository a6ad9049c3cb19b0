#pragma once
// One entry of a tool-bar table: a plain record copied into the bar.
#include <QtGlobal>

#include <cstring>

struct ToolBarItem {
  char title[64];  // terminated text, localised when shown
  char icon[64];   // picture name
  qint64 tag;      // reported as ptr

  // An entry from texts (cut to 63 characters).
  static ToolBarItem make(const char* title, const char* icon, qint64 tag) {
    ToolBarItem info{};
    if (title) std::strncpy(info.title, title, sizeof info.title - 1);
    if (icon) std::strncpy(info.icon, icon, sizeof info.icon - 1);
    info.tag = tag;
    return info;
  }
};
