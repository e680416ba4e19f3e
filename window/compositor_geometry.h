#pragma once

class QWidget;

// On Wayland, tells the compositor the window geometry of `top` again each
// time the window is exposed after Qt held it unexposed; elsewhere does
// nothing. `top`'s window system window must exist.
void keepCompositorGeometry(QWidget* top);
