#pragma once

#include <QList>
#include <QSize>

// The sizes the program has asked the window system to give the window, so
// that a size it reports can be told apart from one set by someone else (a
// hand resize, a tiling layout, a maximise). Reports may come late, merged
// (the width of one request with the height of another) or out of order.
class RequestedSizes {
  public:
    // Records a request for `size` made at the size `from`; requests older
    // than the newest one a report has answered are done with from now on.
    void noteRequest(QSize size, QSize from);

    // Notes a size the window system reported, and tells whether it answers
    // requests still in flight: its width that of one of them and its height
    // that of one. A report that answers a request whole makes that one the
    // newest answered, which it stays until a later one is; the requests
    // before it are done with at the next request.
    // The size a request was made at, unchanged in what it asked to change,
    // is a refusal, someone else's, unless it is also the size of a request
    // still in flight, as the newest answered one is: a window system may
    // repeat its answer after the next request, and that repeat cannot be
    // told from a refusal of the next.
    bool noteReport(QSize reported);

    // Tells whether `reported` takes back the newest request after a report
    // answered it whole: the new width with the height the request was made
    // at, or the reverse. Wine does so when, after answering, it sets the
    // window back to an older size held to the window's new minimum size.
    bool takesBackNewestAnswer(QSize reported) const;

    // The newest request, or an invalid size if there is none.
    QSize newest() const;

  private:
    struct Request {
        QSize size;
        QSize from;
    };
    // The requests a report may still answer, oldest first, and the index
    // of the newest one a report has answered whole (-1: none yet). That one
    // stays in flight after the next request too: a late report may repeat
    // it.
    QList<Request> inFlight_;
    qsizetype newestAnswered_ = -1;
};
