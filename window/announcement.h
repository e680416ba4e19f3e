#pragma once

class QString;
class QWidget;

// Has a screen reader say `message` on behalf of `window`, without a change
// to what the window shows: no widget is added, nothing takes the focus.
void announce(QWidget* window, const QString& message);
