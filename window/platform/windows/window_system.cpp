// Windows places, sizes and closes its windows as the program asks.
#include "window_system.h"

#include <QRect>
#include <QScreen>

bool programPlacesWindow()
{
    return true;
}

int roomToGrow(const QScreen& screen)
{
    return screen.availableGeometry().height();
}

bool minimumSizeBeforeResize()
{
    return false;
}

void keepWindowGeometryCurrent(QWidget*) {}

void settleConnectionBeforeExit() {}
