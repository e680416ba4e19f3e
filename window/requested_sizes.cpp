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

// The new width of `request` with the height it was made at, or the reverse.
bool halfOf(const Request& request, QSize reported)
{
    const auto sameWidth = [&](QSize s) { return withinAPixel(s.width(), reported.width()); };
    const auto sameHeight = [&](QSize s) { return withinAPixel(s.height(), reported.height()); };
    return (sameWidth(request.size) && !sameWidth(request.from) && sameHeight(request.from)) ||
           (sameHeight(request.size) && !sameHeight(request.from) && sameWidth(request.from));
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
    if (!requested(sameWidth) || !requested(sameHeight))
        return false;
    for (qsizetype i = inFlight.size() - 1; i > newestAnswered; --i) {
        if (sameWidth(inFlight[i].size) && sameHeight(inFlight[i].size)) {
            newestAnswered = i;
            break;
        }
    }
    return true;
}

bool takesBackNewestAnswer(QSize reported)
{
    return !inFlight.isEmpty() && newestAnswered == inFlight.size() - 1 &&
           halfOf(inFlight.last(), reported);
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
