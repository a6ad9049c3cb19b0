#include "widgets/ClickToJump.h"

#include <QProxyStyle>
#include <QSlider>

namespace ui {
namespace {

class ClickJumpStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // The left button sets the value where it presses (the middle one did
    // so already in most styles).
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
    if (hint == SH_Slider_PageSetButtons) return Qt::NoButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void makeClickJump(QSlider* slider) {
  if (slider == nullptr) return;
  auto* style = new ClickJumpStyle;
  style->setParent(slider);
  slider->setStyle(style);
}

}  // namespace ui
