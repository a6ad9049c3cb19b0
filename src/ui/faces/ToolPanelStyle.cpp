/*
 * Makes the controls and the background the tool panels share, reading the tint from ColorConfig
 * on each call, so widgets already built keep their colour.
 */
#include "faces/ToolPanelStyle.h"

#include <QLabel>
#include <QPushButton>

#include "widgets/ColorConfig.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"

namespace facesui {

// A plain QWidget subclass paints a style sheet background only with WA_StyledBackground. The rule
// matches the object name, so that must be set beforehand, and child widgets do not take on the
// grey.
void styleToolPanel(QWidget* panel) {
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(QString("#%1 { background: rgb(51,51,51); }").arg(panel->objectName()));
}

QPushButton* makeDoneButton(QWidget* parent) {
  auto* b = new QPushButton(ui::L("Done"), parent);
  b->setObjectName("btndone");
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                           " font-size: 15px; font-weight: 600; padding: 0 14px; }"
                           "QPushButton:pressed { background: %2; }")
                       .arg(ColorConfig::mainTintColor().name(), ColorConfig::mainTintColor().darker(130).name()));
  return b;
}

QLabel* makeToolLabel(QWidget* parent, const QString& text, int pixelSize, bool bold) {
  auto* l = new QLabel(text, parent);
  // With 17 and bold the sheet ends in "font-size: 17px; font-weight: 600;".
  l->setStyleSheet(QString("color: white; background: transparent; font-size: %1px;%2")
                       .arg(pixelSize)
                       .arg(bold ? " font-weight: 600;" : ""));
  return l;
}

ValueSlider* makeToolSlider(QWidget* parent, double minimum, double maximum, double value) {
  auto* s = new ValueSlider(parent);
  // The range goes in first, so the value is set against the final limits.
  s->setRange(minimum, maximum);
  s->setValue(value);
  s->setMinimumTrackColor(ColorConfig::mainTintColor());
  s->setMaximumTrackColor(QColor(120, 120, 120));
  return s;
}

}  // namespace facesui
