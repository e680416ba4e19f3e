#pragma once

// On Wayland, brings Qt's connection to the compositor to rest before the
// application object closes it, so that the program ends; elsewhere it does
// nothing. Call it after the window is gone, as the last thing before the
// application object is destroyed.
void settleWaylandConnection();
