#pragma once
// The set-up the music screens share: the title, OK on the right and Cancel
// on the left of the navigation bar, on black; and, for the screens that list
// tracks, the table of them. Main thread only.
#include <QString>

#include <functional>
#include <vector>

#include "audio/MusicSource.h"
#include "widgets/Screen.h"

class MusicTableView;

// The screen's title and bar buttons (OK runs `apply`, Cancel `cancel`) and
// its black background.
void setUpMusicScreen(Screen& screen, const QString& title, std::function<void()> apply,
                      std::function<void()> cancel);

// A table of the tracks, a child of the screen: one row per entry of
// `tracks` (read whenever the table counts its rows, so it must live as long
// as the screen), a tapped row handed to `tapped`. The caller configures its
// cells.
MusicTableView* makeTrackTable(Screen& screen, const std::vector<fyrnel::MusicSource>& tracks,
                               std::function<void(int row)> tapped);
