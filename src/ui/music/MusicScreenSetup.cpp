/*
 * Applies the common title, buttons and black look to a screen, and builds a track table that asks
 * the caller's vector for its row count.
 */
#include "music/MusicScreenSetup.h"

#include <QPalette>

#include "music/MusicTableView.h"

void setUpMusicScreen(Screen& screen, const QString& title, std::function<void()> apply,
                      std::function<void()> cancel) {
  screen.setTitle(title);
  screen.setRightButton({QString(), "ok2.png", std::move(apply)});
  screen.setLeftButton({QString(), "cancel.png", std::move(cancel)});
  // Without this Qt would not fill the screen with the palette's window colour.
  screen.setAutoFillBackground(true);
  QPalette pal = screen.palette();
  pal.setColor(QPalette::Window, Qt::black);
  screen.setPalette(pal);
}

MusicTableView* makeTrackTable(Screen& screen, const std::vector<fyrnel::MusicSource>& tracks,
                               std::function<void(int row)> tapped) {
  auto* table = new MusicTableView(&screen);
  // Captured by reference, so later changes to the tracks count.
  table->setRowCount([&tracks] { return static_cast<int>(tracks.size()); });
  QObject::connect(table, &MusicTableView::rowTapped, &screen, std::move(tapped));
  return table;
}
