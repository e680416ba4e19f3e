#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// What decides where the window goes as the program resizes it, as plain
// values read from the window and its screen.
struct PlaceFacts {
    bool mayPlace = false; // shown, where the program places its window (programPlacesWindow)
    QRect frame;           // the window with the window system's borders, before the resize
    QSize grownFrame;      // the frame's size after it
    QRect available;       // the screen's available area; empty without a screen
    bool fractionalScale = false;
};

// The frame's new top-left, if the window moves. A window that changes its
// width keeps its horizontal centre, so that "New Password", centred in it,
// stays under the pointer that pressed it; one that grows past the bottom
// of the screen moves up. Neither takes any more of the window off the
// available area than was off it before: at the screen's left edge the
// window grows to the right, at its right edge to the left, and a window
// larger than the area keeps its top left corner there.
std::optional<QPoint> choosePlace(const PlaceFacts& window);
