/*
 * Matches reported sizes against a list of requests, width and height separately, each to within a
 * pixel. Reports move the answered mark only forward, and the next request drops what lies before
 * it.
 */
#include "requested_sizes.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A fractional scale may round a size by a pixel.
bool withinAPixel(int a, int b)
{
    return std::abs(a - b) <= 1;
}

// The new width of a request for `size` made at `from` with the height it
// was made at, or the reverse.
bool halfOf(QSize size, QSize from, QSize reported)
{
    const auto sameWidth = [&](QSize s) { return withinAPixel(s.width(), reported.width()); };
    const auto sameHeight = [&](QSize s) { return withinAPixel(s.height(), reported.height()); };
    // A request from 300x200 to 320x240 is half taken back by 320x200 or 300x240.
    return (sameWidth(size) && !sameWidth(from) && sameHeight(from)) ||
           (sameHeight(size) && !sameHeight(from) && sameWidth(from));
}

} // namespace

void RequestedSizes::noteRequest(QSize size, QSize from)
{
    // At -1 or 0 nothing precedes the mark; otherwise the answered request moves to index 0.
    if (newestAnswered_ > 0) {
        inFlight_.remove(0, newestAnswered_);
        newestAnswered_ = 0;
    }
    inFlight_.append({size, from});
}

bool RequestedSizes::noteReport(QSize reported)
{
    const auto sameWidth = [&](QSize s) { return withinAPixel(s.width(), reported.width()); };
    const auto sameHeight = [&](QSize s) { return withinAPixel(s.height(), reported.height()); };
    const auto requested = [&](auto same) {
        return std::any_of(inFlight_.cbegin(), inFlight_.cend(),
                           [&](const Request& r) { return same(r.size); });
    };
    if (!requested(sameWidth) || !requested(sameHeight))
        return false;
    // Searched newest first, so that of equal sizes the latest is marked.
    for (qsizetype i = inFlight_.size() - 1; i > newestAnswered_; --i) {
        if (sameWidth(inFlight_[i].size) && sameHeight(inFlight_[i].size)) {
            newestAnswered_ = i;
            break;
        }
    }
    return true;
}

bool RequestedSizes::takesBackNewestAnswer(QSize reported) const
{
    // Without requests both sides of the comparison are -1, so the emptiness test keeps last() off
    // an empty list.
    return !inFlight_.isEmpty() && newestAnswered_ == inFlight_.size() - 1 &&
           halfOf(inFlight_.last().size, inFlight_.last().from, reported);
}

QSize RequestedSizes::newest() const
{
    return inFlight_.isEmpty() ? QSize() : inFlight_.last().size;
}
