#pragma once
// Colours and sizes shared by the kit's dark surfaces (sheets, panels,
// tables, the progress overlay), built on the application palette.
#include <QColor>
#include <QFont>

namespace kit {

QColor surfaceColor();        // sheets, panels, alert cards
QColor raisedColor();         // rows and buttons on a surface
QColor pressedColor();        // a row or button being pressed
QColor separatorColor();      // hairlines between rows
QColor textColor();           // primary text
QColor secondaryTextColor();  // details, headers, footers
QColor destructiveColor();    // buttons that delete
QColor tintColor();           // the palette's sky blue
// The kit's font at a pixel size.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace kit
