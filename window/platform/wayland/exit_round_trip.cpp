// A round trip from the main thread cannot return before the event thread
// has done the read prepared for it: every thread that prepared a read must
// have read or cancelled before any of them goes on. It leaves the event
// thread waiting for the main thread to prepare the next read, which nothing
// does again once the window is gone, so that it quits cleanly. The round
// trip has a queue of its own, so that it dispatches nothing but its own
// answer: dispatching Qt's events here, with the window gone and the frame
// thread dispatching beside it, sometimes failed libwayland's check of a
// proxy's reference count.
#include "exit_round_trip.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <wayland-client.h>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)

#include <QtGui/qguiapplication_platform.h>

namespace {

wl_display* waylandDisplay()
{
    const auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    return wayland ? wayland->display() : nullptr;
}

} // namespace

#else

// Qt 6.4 has no public way to the connection: its platform interface is
// Qt's private API, which ties the build to the exact Qt it was built with
// (the .deb says so, see packaging/linux.cmake).
#include <QByteArray>
#include <qpa/qplatformnativeinterface.h>

namespace {

wl_display* waylandDisplay()
{
    return static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration(
            QByteArrayLiteral("wl_display")));
}

} // namespace

#endif

void roundTripBeforeExit()
{
    wl_display* display = waylandDisplay();
    if (display == nullptr)
        return;
    wl_event_queue* own = wl_display_create_queue(display);
    wl_display_roundtrip_queue(display, own);
    wl_event_queue_destroy(own);
}
