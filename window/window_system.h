#pragma once

class QScreen;
class QWidget;

// What the window needs of the window system it runs on, in the window's
// own terms. The answers for each system are in a folder of platform/:
// wayland/ on Linux (X needs nothing of its own there), windows/ on Windows.

// Whether the program places its window as it resizes it. A Wayland client
// can neither learn nor choose where its window is.
bool programPlacesWindow();

// The height the window's frame may take on `screen` as the window grows.
int roomToGrow(const QScreen& screen);

// Whether the layout's new minimum size goes to the window system before the
// window's new size rather than after it.
bool minimumSizeBeforeResize();

// Keeps what the window system knows of the geometry of `top` the window's
// own, whatever Qt held back. `top`'s window system window must exist.
void keepWindowGeometryCurrent(QWidget* top);

// Brings the connection to the window system to rest before the application
// object closes it, so that the program ends. Call it after the window is
// gone, as the last thing before the application object is destroyed.
void settleConnectionBeforeExit();
