#pragma once

#include <QSize>
#include <Qt>

#include <optional>

// What decides the window's size after a press or a report, as plain values
// read from the window and its screen.
struct WindowFacts {
    Qt::WindowStates states;
    bool sizedByOthers = false; // a hand resize, a restore, a tile: anyone but the program
    QSize size;                 // the window's own area
    QSize frame;                // the window with the window system's borders
    QSize available;            // the screen's available area; empty without a screen
    int room = 0;               // the height the frame may take on that screen
    int restHeight = 0;         // the window's height without any field
    int columnHeight = 0;       // the window's height with every field in view
    int width = 0;              // the window's natural width, which holds the scroll bar
    int roundingSlack = 0;      // the pixel more a window system that rounds down needs
    bool fractionalScale = false;
};

// The size to ask the window system for, if the window is not at it. A
// window only the program has sized takes its natural size: the height of
// its whole column, capped by the room on the screen. Once anyone else has
// sized it, it takes the larger of the size it has and the natural one, so
// that it never shrinks and always shows the fields. A window in a layout
// (maximised, full screen, tiled, snapped to half the screen) keeps the size
// it is given, and its fields scroll.
std::optional<QSize> chooseWindowSize(const WindowFacts& window);
