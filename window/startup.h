#pragma once

// The whole program: opens the window and runs until "Exit" or until the
// window is closed. Returns the process exit status: 0, or 1 when the
// window cannot be opened.
int runPasswordGenerator();
