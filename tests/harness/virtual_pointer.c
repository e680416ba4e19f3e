// A mouse for a wlroots compositor, which has none when headless: one
// virtual pointer, kept for as long as this runs, as a mouse stays on a desk.
//   virtual-pointer WIDTH HEIGHT
// WIDTH x HEIGHT is the output layout. It takes the pointer's events of the
// input programs' line protocol (wayland_input.h): move and button.
#define _POSIX_C_SOURCE 200809L
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "wayland_input.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

struct session {
    struct wl_display* display;
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* manager;
    struct zwlr_virtual_pointer_v1* pointer;
    unsigned width, height;
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version)
{
    (void)version;
    struct session* session = data;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !session->seat)
        session->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        session->manager =
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static uint32_t milliseconds_now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Sends a move or a button, once the compositor has taken it in; a key is
// none of a pointer's.
static int send_event(void* data, const struct input_event* event)
{
    struct session* session = data;
    switch (event->kind) {
    case input_move:
        zwlr_virtual_pointer_v1_motion_absolute(session->pointer, milliseconds_now(), event->first,
                                                event->second, session->width, session->height);
        break;
    case input_button:
        zwlr_virtual_pointer_v1_button(session->pointer, milliseconds_now(), BTN_LEFT,
                                       event->first ? WL_POINTER_BUTTON_STATE_PRESSED
                                                    : WL_POINTER_BUTTON_STATE_RELEASED);
        break;
    case input_key:
        return 0;
    }
    zwlr_virtual_pointer_v1_frame(session->pointer);
    wl_display_roundtrip(session->display);
    return 1;
}

static int read_length(const char* text, unsigned* length)
{
    char* end;
    const unsigned long number = strtoul(text, &end, 10);
    if (*text == '\0' || *end != '\0' || number == 0 || number > 100000)
        return 0;
    *length = (unsigned)number;
    return 1;
}

int main(int argc, char** argv)
{
    struct session session = {0};
    if (argc != 3 || !read_length(argv[1], &session.width) ||
        !read_length(argv[2], &session.height)) {
        fprintf(stderr, "usage: virtual-pointer WIDTH HEIGHT, then move and button lines\n");
        return 2;
    }
    session.display = connect_with_globals("virtual-pointer", on_global, &session);
    if (!session.display ||
        !offered(session.display, session.manager, "virtual-pointer", "virtual pointer"))
        return 1;
    session.pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(session.manager, session.seat);
    // A new pointer device changes the seat: windows take their pointer
    // before the first motion reaches them.
    wait_for_new_device(session.display);
    const int status = serve_input_lines("virtual-pointer", send_event, &session);
    zwlr_virtual_pointer_v1_destroy(session.pointer);
    zwlr_virtual_pointer_manager_v1_destroy(session.manager);
    wl_display_roundtrip(session.display);
    wl_display_disconnect(session.display);
    return status;
}
