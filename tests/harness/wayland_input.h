// What the input programs share: the connection to the compositor with the
// globals they look for, a pause for a new device to take effect, and their
// line protocol. Each line on standard input is one event, answered by
// "done" on standard output once the compositor has taken it in:
//   move X Y      the pointer to a point of the screen
//   button 1|0    the left button pressed or released
//   key CODE 1|0  a key (a Linux input event code) pressed or released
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

struct input_event {
    enum { input_move, input_button, input_key } kind;
    unsigned first, second; // X and Y; pressed; code and pressed
};

// Hands the event of each line on standard input to `send` with `data`, and
// answers each with "done"; `send` returns once the compositor has taken it
// in, or 0 for an event its device cannot make. 0 at the end of the input;
// 2, with a line naming `program`, at a line that is no event it can make.
int serve_input_lines(const char* program, int (*send)(void* data, const struct input_event* event),
                      void* data);
