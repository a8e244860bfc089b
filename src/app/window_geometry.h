// The main window's size, place and maximized state, kept in the application's settings
// (not in the boxes) and given back at the next start.
#pragma once

class QWindow;

// Gives `window` the geometry it had when the application last ended and shows it, maximized
// if it was; a place that lies on no screen any more is left to the window system.

namespace pantrelo {

void showWithSavedGeometry(QWindow& window);
// Stores the geometry of `window` now.
void saveGeometry(const QWindow& window);
// Stores it when the application is about to quit.
void saveGeometryOnQuit(QWindow& window);

}  // namespace pantrelo
