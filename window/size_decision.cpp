#include "size_decision.h"

#include <algorithm>

namespace {

enum class Placement {
    Untouched,     // only the program has sized it
    SizedByOthers, // resized by hand or restored
    InALayout,     // tiled, snapped, maximised or full screen
};

// A tile falls short of the screen by the compositor's borders and gaps,
// which take less than a twentieth of it.
int tileShortfall(int room)
{
    return room / 20;
}

// A layout shares the screen out, so each tile spans the available width or
// height, as a window snapped to half the screen does. A Wayland compositor
// need not answer a request that would leave a tile, and Qt does not pass on
// the tiled states it sends, so the extent is what shows a tile. A floating
// window a user widens or restores rarely spans the screen, and where it
// does it only keeps its size and scrolls.
bool spansTheScreen(const WindowFacts& window)
{
    if (window.available.isEmpty())
        return false;
    const auto spans = [](int extent, int room) { return extent >= room - tileShortfall(room); };
    return spans(window.frame.width(), window.available.width()) ||
           spans(window.frame.height(), window.available.height());
}

Placement placementOf(const WindowFacts& window)
{
    if (window.states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return Placement::InALayout;
    if (!window.sizedByOthers)
        return Placement::Untouched;
    return spansTheScreen(window) ? Placement::InALayout : Placement::SizedByOthers;
}

// The height of the whole column, no taller than the room on the screen,
// frame included; at a fractional scale a pixel less, since the size and the
// place are each rounded to whole pixels. Never shorter than the window
// without its fields.
int naturalHeight(const WindowFacts& window, int column)
{
    if (window.available.isEmpty())
        return column;
    const int frame = window.frame.height() - window.size.height();
    const int room = window.room - frame - (window.fractionalScale ? 1 : 0);
    return std::max(window.restHeight, std::min(column, room));
}

} // namespace

std::optional<QSize> chooseWindowSize(const WindowFacts& window)
{
    const int column = window.columnHeight + window.roundingSlack;
    const QSize current = window.size;
    const Placement placement = placementOf(window);
    if (placement == Placement::InALayout)
        return std::nullopt;
    const bool untouched = placement == Placement::Untouched;
    const int natural = naturalHeight(window, column);
    const int height = untouched ? natural : std::max(natural, current.height());
    const QSize size(untouched ? window.width : std::max(window.width, current.width()), height);
    // A window a pixel short of a size that was rounded down is at it.
    if (current == size || current == size - QSize(0, window.roundingSlack))
        return std::nullopt;
    return size;
}
