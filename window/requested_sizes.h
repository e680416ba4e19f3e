#pragma once

class QSize;

// The sizes the program has asked the window system to give the window, so
// that a size it reports can be told apart from one set by someone else (a
// hand resize, a tiling layout, a maximise). Reports may come late, merged
// (the width of one request with the height of another) or out of order.

// Records a request; requests older than the newest one a report has
// answered are done with from now on.
void noteRequestedSize(QSize size);

// Whether `reported` can be the window system's answer to requests still
// in flight: its width that of one of them, its height that of one.
bool isRequestedSize(QSize reported);

// The newest request, or an invalid size if there is none.
QSize newestRequestedSize();

// Forgets every request.
void forgetRequestedSizes();
