// What the input programs share: the connection to the compositor with the
// globals they look for, and a pause for a new device to take effect.
#pragma once

#include <wayland-client.h>

// Connects to the session's compositor and hands each global it offers to
// `on_global` with `data`; NULL, with a line naming `program`, where there
// is no compositor.
struct wl_display* connect_with_globals(const char* program,
                                        void (*on_global)(void* data, struct wl_registry* registry,
                                                          uint32_t name, const char* interface,
                                                          uint32_t version),
                                        void* data);

// Whether the compositor offered `global`; if not, a line naming `program`
// and `what` it lacks, and the connection is closed.
int offered(struct wl_display* display, const void* global, const char* program, const char* what);

// Waits until the compositor has taken in a new device, then 0.3 s for
// what cannot be seen from here: the compositor registers it on its seat,
// and the windows take it in, unseen.
void wait_for_new_device(struct wl_display* display);
