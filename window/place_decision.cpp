#include "place_decision.h"

#include <algorithm>

namespace {

// Where a frame of `extent` goes along one axis: at `wanted`, but within
// the bounds from `first` to `last` (one past the end), the first winning
// where the frame is larger than the room between them.
int within(int wanted, int extent, int first, int last)
{
    return std::max(first, std::min(wanted, last - extent));
}

} // namespace

std::optional<QPoint> choosePlace(const PlaceFacts& window)
{
    if (!window.mayPlace || window.available.isEmpty())
        return std::nullopt;
    const QRect& frame = window.frame;
    const QRect& screen = window.available;
    // The bounds: the available area, and past it only where the frame
    // already was.
    const int left = std::min(screen.left(), frame.left());
    const int top = std::min(screen.top(), frame.top());
    const int right = std::max(screen.x() + screen.width(), frame.x() + frame.width());
    const int bottom = std::max(screen.y() + screen.height(), frame.y() + frame.height());
    // At a fractional scale, sizes and places on the screen are each
    // rounded to whole pixels, which can make the frame a pixel larger.
    const QSize extent = window.grownFrame + (window.fractionalScale ? QSize(1, 1) : QSize(0, 0));
    const int centred = frame.x() + (frame.width() - window.grownFrame.width()) / 2;
    const QPoint place(within(centred, extent.width(), left, right),
                       within(frame.y(), extent.height(), top, bottom));
    if (place == frame.topLeft())
        return std::nullopt;
    return place;
}
