#pragma once

class QLineEdit;
class QScrollArea;
class QString;
class QWidget;

// The column of password fields in `top`: a frameless scroll area that
// takes all the height between "New Password" and "Exit" and scrolls, with
// its scroll bar in the fields' right margin, once it holds more than
// fits. It gives way first when the window is short, down to nothing. The
// caller places it in the window's layout with a stretch, so that it gets
// that height. A window has one column; the functions below work on the
// newest.
QScrollArea* createFieldColumn(QWidget* top);

// Adds a field named "Password N" holding `password` below every earlier one.
QLineEdit* addPasswordField(const QString& password);

// Brings the newest field, all of it, into view.
void scrollToNewestField();

// The column's scroll area.
QScrollArea* fieldArea();

// The height of every field together.
int fieldsHeight();

// The area's width: the fields with their margins, which hold the scroll
// bar when there is one.
int fieldAreaWidth();

// Gives the area that width.
void fitFieldAreaWidth();
