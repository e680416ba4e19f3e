// A mouse and a keyboard for KWin on Wayland, which has none when virtual:
// KWin's fake input, kept for as long as this runs, as devices stay on a desk.
//   fake-input
// It takes the events of the input programs' line protocol (wayland_input.h).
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

// Sends one event, once KWin has taken it in.
static int send_event(void* data, const struct input_event* event)
{
    struct session* session = data;
    switch (event->kind) {
    case input_move:
        org_kde_kwin_fake_input_pointer_motion_absolute(
            session->input, wl_fixed_from_int(event->first), wl_fixed_from_int(event->second));
        break;
    case input_button:
        org_kde_kwin_fake_input_button(session->input, BTN_LEFT,
                                       event->first ? WL_POINTER_BUTTON_STATE_PRESSED
                                                    : WL_POINTER_BUTTON_STATE_RELEASED);
        break;
    case input_key:
        org_kde_kwin_fake_input_keyboard_key(session->input, event->first,
                                             event->second ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                           : WL_KEYBOARD_KEY_STATE_RELEASED);
        break;
    }
    wl_display_roundtrip(session->display);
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
    const int status = serve_input_lines("fake-input", send_event, &session);
    org_kde_kwin_fake_input_destroy(session.input);
    wl_display_roundtrip(session.display);
    wl_display_disconnect(session.display);
    return status;
}
