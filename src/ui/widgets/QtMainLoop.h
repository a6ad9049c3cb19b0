#pragma once
// Plugs the Qt event loop in as the main queue: tasks posted with
// dispatch::postMain run on the GUI thread in Qt's loop.
namespace ui {

// Call once, on the GUI thread, after the QApplication exists.
void installQtMainLoop();

}  // namespace ui
