#pragma once

class QLineEdit;
class QScrollArea;
class QString;
class QWidget;

// The column of password fields in `top`: a frameless scroll area, hidden
// until the first field, that only scrolls once the column outgrows the
// screen. The caller places it in the window's layout.
QScrollArea* createFieldColumn(QWidget* top);

// Adds a field holding `password` below every earlier one, then lets the
// window take its new size and brings the field into view.
QLineEdit* addPasswordField(const QString& password);
