#pragma once

#include <QGuiApplication>

// Whether the program runs on a Wayland compositor, through any of Qt's
// Wayland platform plugins ("wayland", "wayland-egl").
inline bool onWayland()
{
    return QGuiApplication::platformName().startsWith(u"wayland");
}
