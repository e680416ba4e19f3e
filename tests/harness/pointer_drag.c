// A mouse for a wlroots compositor, which has none when headless: one
// virtual pointer, kept for as long as this runs, as a mouse stays on a desk.
//   pointer-drag WIDTH HEIGHT
// WIDTH x HEIGHT is the output layout. Each line "FROM_X FROM_Y TO_X TO_Y"
// on standard input is a drag with the left button between two of its
// points, answered by "done" on standard output once it is over. A drag
// that ends where it starts is a click.
#define _POSIX_C_SOURCE 200809L
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "wayland_input.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

enum { steps = 10 };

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

static void move_to(struct session* session, unsigned x, unsigned y)
{
    zwlr_virtual_pointer_v1_motion_absolute(session->pointer, milliseconds_now(), x, y,
                                            session->width, session->height);
    zwlr_virtual_pointer_v1_frame(session->pointer);
    wl_display_roundtrip(session->display);
}

static void set_left_button(struct session* session, enum wl_pointer_button_state state)
{
    zwlr_virtual_pointer_v1_button(session->pointer, milliseconds_now(), BTN_LEFT, state);
    zwlr_virtual_pointer_v1_frame(session->pointer);
    wl_display_roundtrip(session->display);
}

static unsigned interpolate(unsigned from, unsigned to, int step)
{
    return (unsigned)((long)from + ((long)to - (long)from) * step / steps);
}

static void drag(struct session* session, const unsigned from[2], const unsigned to[2])
{
    move_to(session, from[0], from[1]);
    set_left_button(session, WL_POINTER_BUTTON_STATE_PRESSED);
    for (int step = 1; step <= steps; ++step)
        move_to(session, interpolate(from[0], to[0], step), interpolate(from[1], to[1], step));
    set_left_button(session, WL_POINTER_BUTTON_STATE_RELEASED);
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

// Drags for each line of standard input; 1 once it ends, 0 at a bad line.
static int drag_each_line(struct session* session)
{
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        unsigned from[2], to[2];
        char rest;
        if (sscanf(line, "%u %u %u %u %c", &from[0], &from[1], &to[0], &to[1], &rest) != 4) {
            fprintf(stderr, "pointer-drag: not FROM_X FROM_Y TO_X TO_Y: %s", line);
            return 0;
        }
        drag(session, from, to);
        puts("done");
        fflush(stdout);
    }
    return 1;
}

int main(int argc, char** argv)
{
    struct session session = {0};
    if (argc != 3 || !read_length(argv[1], &session.width) ||
        !read_length(argv[2], &session.height)) {
        fprintf(stderr, "usage: pointer-drag WIDTH HEIGHT, then FROM_X FROM_Y TO_X TO_Y lines\n");
        return 2;
    }
    session.display = connect_with_globals("pointer-drag", on_global, &session);
    if (!session.display ||
        !offered(session.display, session.manager, "pointer-drag", "virtual pointer"))
        return 1;
    session.pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(session.manager, session.seat);
    // A new pointer device changes the seat: windows take their pointer
    // before the first motion reaches them.
    wait_for_new_device(session.display);
    const int read_all = drag_each_line(&session);
    zwlr_virtual_pointer_v1_destroy(session.pointer);
    zwlr_virtual_pointer_manager_v1_destroy(session.manager);
    wl_display_roundtrip(session.display);
    wl_display_disconnect(session.display);
    return read_all ? 0 : 2;
}
