#pragma once

// Makes one round trip to the compositor on a queue of its own, from the
// main thread, once the window is gone; does nothing without a Wayland
// connection.
//
// Without it: the program can hang at exit. Qt's event thread reads the
// connection only after the main thread has prepared the read for it. If
// the application object is destroyed while the event thread has been told
// of a prepared read but has not run since (a busy machine), the thread sees
// the request to quit first and ends without cancelling that read. Qt's
// second event thread, for frame callbacks, then waits forever in
// wl_display_read_events for the read that never comes, and the destructor
// waits forever for that thread.
// Seen with: Qt 6.4.2 under sway 1.7 (Debian 12); Qt's code for it is the
// same up to 6.8 at least.
// Upstream: no report found in Qt's tracker.
// Test: end_to_end_sway, "the program ends when Qt's Wayland thread runs
// late" (the event thread held, through ptrace, at that point).
// Remove when every Qt the program supports cancels a prepared read as its
// event thread quits.
void roundTripBeforeExit();
