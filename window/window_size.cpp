#include "window_size.h"

#include "field_column.h"
#include "place_decision.h"
#include "requested_sizes.h"
#include "size_decision.h"
#include "window_system.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

// The window's screen; after the last monitor is unplugged, the primary
// screen, if any is left.
const QScreen* WindowSize::screenOfWindow() const
{
    const QScreen* screen = top_->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// At a fractional scale, sizes and places on the screen are each rounded to
// whole pixels, which can put the window's frame a pixel past the screen.
bool WindowSize::fractionalScale() const
{
    const qreal scale = top_->devicePixelRatioF();
    return scale != std::floor(scale);
}

// The window's natural width: the widest of the label's and the buttons'
// strips and the field area's.
int WindowSize::naturalWidth() const
{
    int widest = column_.areaWidth();
    QLayout* column = top_->layout();
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* strip = column->itemAt(i);
        if (strip->widget() != column_.area())
            widest = std::max(widest, strip->sizeHint().width());
    }
    return widest;
}

WindowFacts WindowSize::factsOfWindow() const
{
    const QScreen* screen = screenOfWindow();
    const int rest = top_->sizeHint().height(); // the field area counts no height of its own
    return {
        .states = top_->windowState(),
        .sizedByOthers = sizedByOthers_,
        .size = top_->size(),
        .frame = top_->frameGeometry().size(),
        .available = screen ? screen->availableGeometry().size() : QSize(),
        .room = screen ? roomToGrow(*screen) : 0,
        .restHeight = rest,
        .columnHeight = rest + column_.fieldsHeight(),
        .width = naturalWidth(),
        .roundingSlack = roundingSlack_,
        .fractionalScale = fractionalScale(),
    };
}

// Where the window goes as it takes `size` (see choosePlace). A window the
// window system has not shown yet is placed by it.
PlaceFacts WindowSize::placeOfWindow(QSize size) const
{
    const QScreen* screen = screenOfWindow();
    const QRect frame = top_->frameGeometry();
    return {
        .mayPlace = programPlacesWindow() && top_->isVisible(),
        .frame = frame,
        .grownFrame = frame.size() + size - top_->size(),
        .available = screen ? screen->availableGeometry() : QRect(),
        .fractionalScale = fractionalScale(),
    };
}

// Resizes the window to `size`, moving it with the same request where it
// moves: a window manager that answers late then answers the pair as one,
// and the window is never shown moved at its old size, or the reverse.
void WindowSize::resizeAndPlace(QSize size)
{
    const std::optional<QPoint> place = choosePlace(placeOfWindow(size));
    if (!place) {
        top_->resize(size);
        return;
    }
    // The place is the frame's; the geometry the window's own area's.
    const QPoint border = top_->geometry().topLeft() - top_->frameGeometry().topLeft();
    top_->setGeometry(QRect(*place + border, size));
}

// Some window systems size a window in steps and round a request down to
// one: X at 150 % sizes in steps of one logical pixel, which are 2 device
// pixels, so a height of 370 comes out 369 and the fields would scroll by a
// pixel. A report a pixel short of the newest request's height shows it;
// from then on the program asks for a pixel more. (A pixel less in width
// clips nothing: the fields' margins take it.)
void WindowSize::learnRoundingDown(QSize reported)
{
    if (roundingSlack_ > 0 || requests_.newest().height() - reported.height() != 1)
        return;
    roundingSlack_ = 1;
    fitToColumn();
}

// A report that answers the program's requests changes nothing, even one
// that comes between them (an answer in two steps). One that takes back an
// answered request was set by the window system itself, not by anyone
// sizing the window: the program asks again, once, since the request it
// makes then starts from that size and so cannot be taken back the same way.
// Any other was set by someone else, and the window keeps it: its fields
// scroll where it is too short for them, their scroll bar inside it.
void WindowSize::followReportedSize()
{
    const QSize reported = top_->windowHandle()->size();
    if (requests_.takesBackNewestAnswer(reported)) {
        fitToColumn();
        return;
    }
    if (requests_.noteReport(reported)) {
        learnRoundingDown(reported);
        return;
    }
    sizedByOthers_ = true;
    requests_ = {};
}

WindowSize::WindowSize(QWidget* top, FieldColumn& column) : top_(top), column_(column)
{
    top_->winId(); // the window system's window, whose size is reported
    QWindow* handle = top_->windowHandle();
    const auto follow = [this] { followReportedSize(); };
    widthReports_ = QObject::connect(handle, &QWindow::widthChanged, top_, follow);
    heightReports_ = QObject::connect(handle, &QWindow::heightChanged, top_, follow);
}

WindowSize::~WindowSize()
{
    QObject::disconnect(widthReports_);
    QObject::disconnect(heightReports_);
}

void WindowSize::fitToColumn()
{
    const QSize current = top_->size();
    // The area's width first: the first field widens the window.
    column_.fitAreaWidth();
    const std::optional<QSize> request = chooseWindowSize(factsOfWindow());
    if (!request)
        return; // nothing to ask for, and so nothing the window system will report
    requests_.noteRequest(*request, current);
    // The layout's new minimum size goes out before the resize where the
    // window system needs it so (see minimumSizeBeforeResize), else after.
    if (minimumSizeBeforeResize())
        top_->layout()->activate();
    resizeAndPlace(*request);
}
