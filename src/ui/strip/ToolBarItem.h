#pragma once
// One entry of a tool-bar table: a plain record copied into the bar.
#include <QtGlobal>

#include <string>

struct ToolBarItem {
  std::string title;  // English text, localised when shown
  std::string icon;   // picture name
  qint64 tag = 0;     // reported as ptr

  // An entry from texts (none reads as empty).
  static ToolBarItem make(const char* title, const char* icon, qint64 tag) {
    ToolBarItem info;
    if (title) info.title = title;
    if (icon) info.icon = icon;
    info.tag = tag;
    return info;
  }
};
