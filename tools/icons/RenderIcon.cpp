// fyrnel-render-icon SVG SIZE OUT.png: draws the application icon at one size
// for the desktop's icon theme (hicolor/SIZExSIZE/apps).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fyrnel-render-icon SVG SIZE OUT.png\n");
    return 1;
  }
  // No display is needed to draw into a picture.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const int size = std::atoi(argv[2]);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid() || size < 8 || size > 1024) {
    std::fprintf(stderr, "fyrnel-render-icon: %s: not a usable SVG or size %s\n", argv[1], argv[2]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "fyrnel-render-icon: %s cannot be written\n", argv[3]);
    return 1;
  }
  return 0;
}
