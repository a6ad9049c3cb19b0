#pragma once
// The common look of the crop and time tools.
#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class ValueSlider;

namespace facesui {

// Grey 0.2 background.
void styleToolPanel(QWidget* panel);
// The rounded "Done" button.
QPushButton* makeDoneButton(QWidget* parent);
QLabel* makeToolLabel(QWidget* parent, const QString& text, int pixelSize = 14, bool bold = false);
ValueSlider* makeToolSlider(QWidget* parent, double minimum, double maximum, double value);

}  // namespace facesui
