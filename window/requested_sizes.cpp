#include "requested_sizes.h"

#include <QList>
#include <QSize>

#include <algorithm>
#include <cstdlib>

namespace {

// The requests a report may still answer, oldest first, each with the size
// it was made at, and the index of the newest one a report has answered
// whole (-1: none yet). That one stays in flight after the next request
// too: a late report may repeat it.
struct Request {
    QSize size;
    QSize from;
};
QList<Request> inFlight;
qsizetype newestAnswered = -1;

// A fractional scale may round a size by a pixel.
bool withinAPixel(int a, int b)
{
    return std::abs(a - b) <= 1;
}

} // namespace

void noteRequestedSize(QSize size, QSize from)
{
    if (newestAnswered > 0) {
        inFlight.remove(0, newestAnswered);
        newestAnswered = 0;
    }
    inFlight.append({size, from});
}

bool noteReportedSize(QSize reported)
{
    const auto sameWidth = [&](QSize s) { return withinAPixel(s.width(), reported.width()); };
    const auto sameHeight = [&](QSize s) { return withinAPixel(s.height(), reported.height()); };
    const auto requested = [&](auto same) {
        return std::any_of(inFlight.cbegin(), inFlight.cend(),
                           [&](const Request& r) { return same(r.size); });
    };
    // A request's new width with the height it was made at, or the reverse.
    const auto halfAnswered = [&](const Request& r) {
        return (sameWidth(r.size) && !sameWidth(r.from) && sameHeight(r.from)) ||
               (sameHeight(r.size) && !sameHeight(r.from) && sameWidth(r.from));
    };
    const bool answers = (requested(sameWidth) && requested(sameHeight)) ||
                         std::any_of(inFlight.cbegin(), inFlight.cend(), halfAnswered);
    if (!answers)
        return false;
    for (qsizetype i = inFlight.size() - 1; i > newestAnswered; --i) {
        if (sameWidth(inFlight[i].size) && sameHeight(inFlight[i].size)) {
            newestAnswered = i;
            break;
        }
    }
    return true;
}

QSize newestRequestedSize()
{
    return inFlight.isEmpty() ? QSize() : inFlight.last().size;
}

void forgetRequestedSizes()
{
    inFlight.clear();
    newestAnswered = -1;
}
