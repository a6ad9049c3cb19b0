#pragma once
// Pictures the screens name ("cancel.png", "portrait.png", ...).
//
// A name is looked up, in this order, as one of the project's own pictures in
// <resources>/ui (name.svg, then the name itself), then through the table of
// freedesktop icon-theme equivalents. An unknown name gives a null pixmap.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ui {

QIcon uiIcon(const QString& name);
// The picture at the given logical size (square when height is 0).
QPixmap uiImage(const QString& name, int width = 24, int height = 0);
// The same picture with every opaque pixel painted in the colour (alpha kept).
QPixmap tinted(const QPixmap& picture, const QColor& colour);

}  // namespace ui
