#include "window_size.h"

#include "field_column.h"
#include "on_wayland.h"
#include "place_decision.h"
#include "requested_sizes.h"
#include "size_decision.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The window, whether someone else has sized it, and the pixel more to ask
// for where the window system rounds sizes down (see learnRoundingDown).
// The sizes the program asked for are kept in requested_sizes.cpp.
QPointer<QWidget> top;
bool sizedByOthers = false;
int roundingSlack = 0;

// The window's screen; after the last monitor is unplugged, the primary
// screen, if any is left.
const QScreen* screenOfWindow()
{
    const QScreen* screen = top->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// On Wayland a program can neither learn nor choose where its window is.
// Compositors place a new window about the middle of the screen and keep
// its top edge as it grows, so there the window grows to half the screen's
// height at most, which keeps "Exit" on the screen.
int roomOnScreen(const QScreen* screen)
{
    const int available = screen->availableGeometry().height();
    return onWayland() ? available / 2 : available;
}

// At a fractional scale, sizes and places on the screen are each rounded to
// whole pixels, which can put the window's frame a pixel past the screen.
bool fractionalScale()
{
    const qreal scale = top->devicePixelRatioF();
    return scale != std::floor(scale);
}

// The window's natural width: the widest of the label's and the buttons'
// strips and the field area's.
int naturalWidth()
{
    int widest = fieldAreaWidth();
    QLayout* column = top->layout();
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* strip = column->itemAt(i);
        if (strip->widget() != fieldArea())
            widest = std::max(widest, strip->sizeHint().width());
    }
    return widest;
}

WindowFacts factsOfWindow()
{
    const QScreen* screen = screenOfWindow();
    const int rest = top->sizeHint().height(); // the field area counts no height of its own
    return {
        .states = top->windowState(),
        .sizedByOthers = sizedByOthers,
        .size = top->size(),
        .frame = top->frameGeometry().size(),
        .available = screen ? screen->availableGeometry().size() : QSize(),
        .room = screen ? roomOnScreen(screen) : 0,
        .restHeight = rest,
        .columnHeight = rest + fieldsHeight(),
        .width = naturalWidth(),
        .roundingSlack = roundingSlack,
        .fractionalScale = fractionalScale(),
    };
}

// Where the window goes as it takes `size` (see choosePlace). A window the
// window system has not shown yet is placed by it.
PlaceFacts placeOfWindow(QSize size)
{
    const QScreen* screen = screenOfWindow();
    const QRect frame = top->frameGeometry();
    return {
        .mayPlace = !onWayland() && top->isVisible(),
        .frame = frame,
        .grownFrame = frame.size() + size - top->size(),
        .available = screen ? screen->availableGeometry() : QRect(),
        .fractionalScale = fractionalScale(),
    };
}

// Resizes the window to `size`, moving it with the same request where it
// moves: a window manager that answers late then answers the pair as one,
// and the window is never shown moved at its old size, or the reverse.
void resizeAndPlace(QSize size)
{
    const std::optional<QPoint> place = choosePlace(placeOfWindow(size));
    if (!place) {
        top->resize(size);
        return;
    }
    // The place is the frame's; the geometry the window's own area's.
    const QPoint border = top->geometry().topLeft() - top->frameGeometry().topLeft();
    top->setGeometry(QRect(*place + border, size));
}

// Some window systems size a window in steps and round a request down to
// one: X at 150 % sizes in steps of one logical pixel, which are 2 device
// pixels, so a height of 370 comes out 369 and the fields would scroll by a
// pixel. A report a pixel short of the newest request's height shows it;
// from then on the program asks for a pixel more. (A pixel less in width
// clips nothing: the fields' margins take it.)
void learnRoundingDown(QSize reported)
{
    if (roundingSlack > 0 || newestRequestedSize().height() - reported.height() != 1)
        return;
    roundingSlack = 1;
    fitWindowToColumn();
}

// A report that answers the program's requests changes nothing, even one
// that comes between them (an answer in two steps). One that takes back an
// answered request was set by the window system itself, not by anyone
// sizing the window: the program asks again, once, since the request it
// makes then starts from that size and so cannot be taken back the same way.
// Any other was set by someone else, and the window keeps it: its fields
// scroll where it is too short for them, their scroll bar inside it.
void followReportedSize()
{
    const QSize reported = top->windowHandle()->size();
    if (takesBackNewestAnswer(reported)) {
        fitWindowToColumn();
        return;
    }
    if (noteReportedSize(reported)) {
        learnRoundingDown(reported);
        return;
    }
    sizedByOthers = true;
    forgetRequestedSizes();
}

} // namespace

void followWindowSize(QWidget* window)
{
    top = window;
    sizedByOthers = false;
    roundingSlack = 0;
    forgetRequestedSizes();
    top->winId(); // the window system's window, whose size is reported
    QWindow* handle = top->windowHandle();
    QObject::connect(handle, &QWindow::widthChanged, top, followReportedSize);
    QObject::connect(handle, &QWindow::heightChanged, top, followReportedSize);
}

void fitWindowToColumn()
{
    const QSize current = top->size();
    // The area's width first: the first field widens the window.
    fitFieldAreaWidth();
    const std::optional<QSize> request = chooseWindowSize(factsOfWindow());
    if (!request)
        return; // nothing to ask for, and so nothing the window system will report
    noteRequestedSize(*request, current);
    // On Wayland, the layout's new minimum size first: Qt commits it at
    // once, and a commit that came between the new window geometry and the
    // buffer drawn at it would make mutter clip the geometry to the old
    // buffer. On X it comes after: a minimum wider than the window would
    // make Qt ask for a size of its own before the program's.
    if (onWayland())
        top->layout()->activate();
    resizeAndPlace(*request);
}
