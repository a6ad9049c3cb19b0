#pragma once
// The texts of a project row: the time of last change (from the cover file,
// else the project's time-stamp name) as date and time, the photo count and
// the length from the project's summary.
#include <QString>

#include <map>
#include <optional>
#include <string>

namespace projectsui {

struct ProjectCellText {
  QString lab;    // "Last modified:", the photo count, or the text itself
  QString dateLabel;   // "YYYY-MM-DD hh:mm:ss", or empty
  QString durationLabel;   // the length, or empty
  bool highlighted = false;  // a 20-character text: lab and dateLabel on sky blue
};

// `ptm` is the cover's time text (empty without a cover), `info` the summary's
// display strings "photo" and "duration".
ProjectCellText projectCellText(const std::string& name, const std::string& ptm,
                                const std::optional<std::map<std::string, std::string>>& info);

}  // namespace projectsui
