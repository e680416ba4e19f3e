// A mouse and a keyboard for KWin on Wayland, which has none when virtual:
// KWin's fake input, kept for as long as this runs, as devices stay on a desk.
//   fake-input
// Each line on standard input is one event, answered by "done" on standard
// output once the compositor has taken it in:
//   move X Y      the pointer to a point of the screen
//   button 1|0    the left button pressed or released
//   key CODE 1|0  a key (a Linux input event code) pressed or released
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <string.h>

#include "fake-input-client-protocol.h"
#include "wayland_input.h"

enum { keyboard_version = 4 };

struct session {
    struct wl_display* display;
    struct org_kde_kwin_fake_input* input;
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version)
{
    struct session* session = data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
        version >= keyboard_version)
        session->input =
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, keyboard_version);
}

// Sends the event of one line; 0 if the line is none.
static int send_event(struct session* session, const char* line)
{
    unsigned first, second;
    char rest;
    if (sscanf(line, "move %u %u %c", &first, &second, &rest) == 2) {
        org_kde_kwin_fake_input_pointer_motion_absolute(session->input, wl_fixed_from_int(first),
                                                        wl_fixed_from_int(second));
        wl_display_roundtrip(session->display);
    } else if (sscanf(line, "button %u %c", &first, &rest) == 1 && first <= 1) {
        org_kde_kwin_fake_input_button(session->input, BTN_LEFT,
                                       first ? WL_POINTER_BUTTON_STATE_PRESSED
                                             : WL_POINTER_BUTTON_STATE_RELEASED);
        wl_display_roundtrip(session->display);
    } else if (sscanf(line, "key %u %u %c", &first, &second, &rest) == 2 && second <= 1) {
        org_kde_kwin_fake_input_keyboard_key(session->input, first,
                                             second ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                    : WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_roundtrip(session->display);
    } else {
        return 0;
    }
    return 1;
}

int main(void)
{
    struct session session = {0};
    session.display = connect_with_globals("fake-input", on_global, &session);
    if (!session.display ||
        !offered(session.display, session.input, "fake-input", "fake input with a keyboard"))
        return 1;
    org_kde_kwin_fake_input_authenticate(session.input, "password-generator tests",
                                         "a mouse and keyboard for end-to-end tests");
    // KWin makes the fake devices at the authentication.
    wait_for_new_device(session.display);
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        if (!send_event(&session, line)) {
            fprintf(stderr, "fake-input: not an event: %s", line);
            return 2;
        }
        puts("done");
        fflush(stdout);
    }
    org_kde_kwin_fake_input_destroy(session.input);
    wl_display_roundtrip(session.display);
    wl_display_disconnect(session.display);
    return 0;
}
