#pragma once

// On GNOME the window's colours follow the user's choice of a dark or light
// style, as the desktop publishes it, from the start and whenever it
// changes; on every other desktop Qt's own palette holds, as Qt chooses it.
// Call it once the application object exists, before the window is built.
// It never waits for the desktop: the choice comes in through the event loop.
void followDesktopColourScheme();
