#pragma once

class QString;

// Shows `line`, which says why the window cannot be opened, where the user
// of a program without a console sees it; the caller has written it to
// stderr already, which is where a terminal's or the journal's user sees it.
void showStartupFailure(const QString& line);
