#include "requested_sizes.h"

#include <QList>
#include <QSize>

#include <algorithm>
#include <cstdlib>

namespace {

// The requests a report may still answer, oldest first, and the index of
// the newest one a report has answered whole (-1: none yet). That one stays
// in flight after the next request too: a late report may repeat it.
QList<QSize> inFlight;
qsizetype newestAnswered = -1;

// A fractional scale may round a size by a pixel.
bool withinAPixel(int a, int b)
{
    return std::abs(a - b) <= 1;
}

} // namespace

void noteRequestedSize(QSize size)
{
    if (newestAnswered > 0) {
        inFlight.remove(0, newestAnswered);
        newestAnswered = 0;
    }
    inFlight.append(size);
}

bool isRequestedSize(QSize reported)
{
    const auto sameWidth = [&](QSize s) { return withinAPixel(s.width(), reported.width()); };
    const auto sameHeight = [&](QSize s) { return withinAPixel(s.height(), reported.height()); };
    if (std::none_of(inFlight.cbegin(), inFlight.cend(), sameWidth) ||
        std::none_of(inFlight.cbegin(), inFlight.cend(), sameHeight))
        return false;
    for (qsizetype i = inFlight.size() - 1; i > newestAnswered; --i) {
        if (sameWidth(inFlight[i]) && sameHeight(inFlight[i])) {
            newestAnswered = i;
            break;
        }
    }
    return true;
}

QSize newestRequestedSize()
{
    return inFlight.isEmpty() ? QSize() : inFlight.last();
}

void forgetRequestedSizes()
{
    inFlight.clear();
    newestAnswered = -1;
}
