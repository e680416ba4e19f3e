#pragma once

class QWidget;

// Follows the sizes the window system reports for `top`, whose column of
// fields has been created: a size that answers none of the program's
// requests was set by someone else, and from then on the window keeps the
// size it is given.
void followWindowSize(QWidget* top);

// Sets whether the fields scroll and asks the window system for the size
// the window should have for its column, if it is not at it (see
// chooseWindowSize), moving it where the program places its window (see
// choosePlace).
void fitWindowToColumn();
