// Qt 6 (6.4 to 6.8 at least) can hang at exit on Wayland. Its event thread
// reads the connection only after the main thread has prepared the read for
// it. If the application object is destroyed while the event thread has
// been told of a prepared read but has not run since (a busy machine), the
// thread sees the request to quit first and ends without cancelling that
// read. Qt's second event thread, for frame callbacks, then waits forever in
// wl_display_read_events for the read that never comes, and the destructor
// waits forever for that thread.
//
// A round trip from the main thread cannot return before the event thread
// has done the read prepared for it: every thread that prepared a read must
// have read or cancelled before any of them goes on. It leaves the event
// thread waiting for the main thread to prepare the next read, which nothing
// does again once the window is gone, so that it quits cleanly. The round
// trip has a queue of its own, so that it dispatches nothing but its own
// answer: dispatching Qt's events here, with the window gone and the frame
// thread dispatching beside it, sometimes failed libwayland's check of a
// proxy's reference count.
#include "wayland_exit.h"

#include "on_wayland.h"

#if defined(__linux__)

#include <QByteArray>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

void settleWaylandConnection()
{
    if (!onWayland())
        return;
    auto* display = static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration(
            QByteArrayLiteral("wl_display")));
    if (display == nullptr)
        return;
    wl_event_queue* own = wl_display_create_queue(display);
    wl_display_roundtrip_queue(display, own);
    wl_event_queue_destroy(own);
}

#else

// No Wayland here.
void settleWaylandConnection() {}

#endif
