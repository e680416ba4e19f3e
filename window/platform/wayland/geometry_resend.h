#pragma once

class QWindow;

// Sends the window geometry of `window` (xdg_surface.set_window_geometry)
// again each time it is exposed after Qt held it unexposed.
//
// Without it: Qt holds a Wayland window unexposed from the moment a frame
// callback is late by its timeout (100 ms: a busy machine or compositor)
// until the callback comes, and sends no window geometry in between. A
// resize meanwhile, the program's own or the compositor's (a restore),
// reaches the compositor as a buffer of the new size with the old geometry,
// and mutter keeps that geometry: it snaps, tiles, restores and takes
// screenshots of the window at a size the window no longer has.
// Seen with: Qt 6.4.2 under mutter 43 (gnome-shell, Debian 12).
// Upstream: no Qt report found; labwc met the same missing geometry from Qt
// programs and works round it in the compositor (labwc issue 1194, pull
// request 1229).
// Test: desktop_gnome_wayland, "frame callbacks late leave the compositor no
// old size" (every callback late, at a 1 ms timeout).
// Remove when every Qt the program supports sends the geometry with the
// first commit after the window is exposed again.
void resendGeometryOnExposure(QWindow* window);
