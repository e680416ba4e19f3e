#pragma once

#include "announcement.h"
#include "field_column.h"
#include "window_size.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <system_error>

class QLabel;
class QMessageBox;
class QPushButton;

// The main window: the instruction label, "New Password" and "Exit" in one
// column, at its natural size, and the fields each press adds above "Exit".
// It owns all it shows and all it keeps track of. The caller shows it and
// runs the event loop.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    MainWindow();

    // The newest size the window asked the window system for, while it
    // waits for it or holds it; invalid once someone else has sized it.
    QSize newestRequestedSize() const
    {
        return windowSize_.newestRequest();
    }

  public slots:
    // "New Password": adds a field holding a fresh password directly above "Exit".
    void myButton();

    // "Exit": stops the event loop.
    void onExit();

  private:
    void showRandomSourceFailure(const std::system_error& error);

    // In the order they are made, which is the order of the focus chain and
    // of the window's children for a screen reader: top to bottom.
    QLabel* Lbl1;
    QPushButton* newPasswordButton_;
    FieldColumn column_;
    WindowSize windowSize_;
    QPushButton* ExitButton;
    Announcer announcer_;
    QPointer<QMessageBox> randomSourceFailure_;
};
