#pragma once

#include <memory>

class QWidget;

// Builds the main window `top`: the instruction label, "New Password" and
// "Exit" in one column, at its natural size. The caller shows it and runs
// the event loop; the window lives as long as the returned pointer.
std::unique_ptr<QWidget> buildMainWindow();

// "New Password": adds a field holding a fresh password directly above "Exit".
void myButton();

// "Exit": stops the event loop.
void onExit();
