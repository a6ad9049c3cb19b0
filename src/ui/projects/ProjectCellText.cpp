/*
 * Chooses the texts of a project row: the cover's time text wins over the name, its length decides
 * whether it is split into date and time, and the summary's strings are applied last.
 */
#include "projects/ProjectCellText.h"

#include "widgets/Texts.h"

namespace projectsui {

ProjectCellText projectCellText(const std::string& name, const std::string& ptm,
                                const std::optional<std::map<std::string, std::string>>& info) {
  ProjectCellText out;
  const std::string text = ptm.empty() ? name : ptm;
  if (text.size() == 19 || text.size() == 20) {
    // "YYYY_MM_DD_hh_mm_ss": the date's and the time's separators replaced,
    // the 11th character ending the date and the 20th the time.
    std::string t = text;
    t[4] = '-';
    t[7] = '-';
    t[13] = ':';
    t[16] = ':';
    const std::string date = t.substr(0, 10);
    const std::string time = t.substr(11, 8);
    out.lab = ui::L("Last modified:");
    out.dateLabel = QString::fromStdString(date + " " + time);
    // The 20th character is not shown; its presence alone turns the highlight on.
    out.highlighted = text.size() == 20;
  } else {
    out.lab = QString::fromStdString(text);
  }
  if (info) {
    auto photo = info->find("photo");
    auto duration = info->find("duration");
    // A photo count replaces whatever lab held, while a date already put in dateLabel stays beside
    // it.
    if (photo != info->end()) out.lab = QString::fromStdString(photo->second);
    if (duration != info->end()) out.durationLabel = QString::fromStdString(duration->second);
  }
  return out;
}

}  // namespace projectsui
