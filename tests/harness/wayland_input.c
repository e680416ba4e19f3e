// Connects an input program to the compositor, then turns lines of standard input into events for
// that program's send callback. The caller gathers globals in on_global, checks them with offered,
// creates its device and waits for it before serving lines. The connection is the caller's to
// close, except after offered returns 0.
#define _POSIX_C_SOURCE 200809L
#include "wayland_input.h"

#include <stdio.h>
#include <time.h>

// libwayland aborts on an event whose listener entry is null, so removals need a handler even
// though nothing is done here.
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

struct wl_display* connect_with_globals(const char* program,
                                        void (*on_global)(void* data, struct wl_registry* registry,
                                                          uint32_t name, const char* interface,
                                                          uint32_t version),
                                        void* data)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "%s: no Wayland display to connect to\n", program);
        return NULL;
    }
    // The listener must outlive the registry, which lives as long as the
    // connection; one program makes one connection.
    static struct wl_registry_listener listener;
    listener = (struct wl_registry_listener){on_global, on_global_remove};
    wl_registry_add_listener(wl_display_get_registry(display), &listener, data);
    // Globals arrive as events; this dispatches them, so on_global has filled data before the
    // caller reads it.
    wl_display_roundtrip(display);
    return display;
}

int offered(struct wl_display* display, const void* global, const char* program, const char* what)
{
    if (global)
        return 1;
    fprintf(stderr, "%s: the compositor offers no %s\n", program, what);
    wl_display_disconnect(display);
    return 0;
}

void wait_for_new_device(struct wl_display* display)
{
    wl_display_roundtrip(display);
    const struct timespec pause = {0, 300 * 1000000L};
    nanosleep(&pause, NULL);
}

// The event of one line; 0 if the line is none.
static int parse_event(const char* line, struct input_event* event)
{
    // Catches trailing text: "move 3 4" converts 2 items and passes, "move 3 4 x" converts 3 and
    // is refused. The space before %c skips the newline fgets keeps.
    char rest;
    if (sscanf(line, "move %u %u %c", &event->first, &event->second, &rest) == 2)
        event->kind = input_move;
    else if (sscanf(line, "button %u %c", &event->first, &rest) == 1 && event->first <= 1)
        event->kind = input_button;
    else if (sscanf(line, "key %u %u %c", &event->first, &event->second, &rest) == 2 &&
             event->second <= 1)
        event->kind = input_key;
    else
        return 0;
    return 1;
}

int serve_input_lines(const char* program, int (*send)(void* data, const struct input_event* event),
                      void* data)
{
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        struct input_event event;
        if (!parse_event(line, &event) || !send(data, &event)) {
            fprintf(stderr, "%s: not an event it can make: %s", program, line);
            return 2;
        }
        puts("done");
        // A piped stdout is fully buffered; unflushed, the answer would not reach a waiting
        // caller.
        fflush(stdout);
    }
    return 0;
}
