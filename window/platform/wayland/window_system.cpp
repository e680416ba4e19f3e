// Linux: X needs nothing of its own; Wayland's needs are answered here and
// in the workarounds beside this file.
#include "window_system.h"

#include "exit_round_trip.h"
#include "geometry_resend.h"
#include "on_wayland.h"

#include <QLayout>
#include <QRect>
#include <QScreen>
#include <QWidget>

bool programPlacesWindow()
{
    return !onWayland();
}

// The room to grow on Wayland: half the screen's height.
//
// Without it: a tall column can put "Exit" below the screen, out of reach.
// A program can neither learn nor choose where its window is; compositors
// place a new window about the middle of the screen and keep its top edge
// as it grows, so a window that grows to half the screen's height at most
// keeps "Exit" on the screen.
// Seen with: sway 1.7 and mutter 43 (Debian 12), any Qt.
// Upstream: none; Wayland leaves placement to the compositor by design.
// Test: end_to_end_sway, "a tall floating window stays within half the
// screen and scrolls".
// Remove when Wayland lets a program learn where its window is.
int roomToGrow(const QScreen& screen)
{
    const int available = screen.availableGeometry().height();
    return onWayland() ? available / 2 : available;
}

// On Wayland the layout's new minimum size goes first.
//
// Without it: Qt commits a new minimum size at once; a commit that came
// between the new window geometry and the buffer drawn at it makes mutter
// clip the geometry to the old buffer. On X it comes after: a minimum wider
// than the window would make Qt ask for a size of its own before the
// program's.
// Seen with: Qt 6.4.2 under mutter 43 (Debian 12).
// Upstream: no report found.
// Test: desktop_gnome_wayland (and at scale 2), "start, press, copy and
// exit": mutter keeps the window geometry of the window before the first
// press.
// Remove when Qt sends a new minimum size with the next frame's commit.
bool minimumSizeBeforeResize()
{
    return onWayland();
}

void keepWindowGeometryCurrent(QWidget* top)
{
    if (onWayland())
        resendGeometryOnExposure(top->windowHandle());
}

void settleConnectionBeforeExit()
{
    if (onWayland())
        roundTripBeforeExit();
}
