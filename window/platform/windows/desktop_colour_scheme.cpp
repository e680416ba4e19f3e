#include "desktop_colour_scheme.h"

// Qt follows the desktop's choice here itself.
void followDesktopColourScheme() {}
