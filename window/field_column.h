#pragma once

class QLineEdit;
class QScrollArea;
class QString;
class QWidget;

// The column of password fields in `top`: a frameless scroll area that
// takes all the height between "New Password" and "Exit" and scrolls, with
// its scroll bar beside the fields, once it holds more than fits. It gives
// way first when the window is short, down to nothing. The caller places it
// in the window's layout with a stretch, so that it gets that height. A
// window has one column; the two functions below work on the newest.
QScrollArea* createFieldColumn(QWidget* top);

// Gives the window its natural size, capped by the screen, as long as the
// program alone has sized it. Once anyone else has (a hand resize, a restore
// from maximised), it asks for the larger of the size it was given and the
// natural one, so that it never shrinks and always shows the fields. A
// window in a layout (maximised, full screen, tiled, snapped to half the
// screen) keeps the size it is given, and its fields scroll.
void takeNaturalSize();

// Adds a field holding `password` below every earlier one, lets the window
// take its new size and brings the field into view.
QLineEdit* addPasswordField(const QString& password);
