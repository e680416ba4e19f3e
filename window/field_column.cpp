#include "field_column.h"

#include "requested_sizes.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// The column's state: its scroll area in the window; whether someone else
// has sized the window; the pixel more to ask for where the window system
// rounds sizes down (see learnRoundingDown); and the end of the scroll
// range before its latest change (see keepTheEndInView). The sizes the
// program asked for are kept in requested_sizes.cpp; everything else is
// read from the widgets.
QPointer<QScrollArea> fieldArea;
bool sizedByOthers = false;
int roundingSlack = 0;
int previousScrollEnd = 0;

QWidget* top()
{
    return fieldArea->window();
}

// The pane's layout: the blocks of fields, then a stretch.
QVBoxLayout* blockColumn()
{
    return static_cast<QVBoxLayout*>(fieldArea->widget()->layout());
}

// Fields are grouped in blocks, so that a new field lays out and repaints
// one block and the short column of blocks, never every field there is.
constexpr int fieldsPerBlock = 100;

// The blocks come before the stretch at the end of the column.
int blockCount()
{
    return blockColumn()->count() - 1;
}

QVBoxLayout* blockWithRoom()
{
    if (blockCount() > 0) {
        QLayout* last = blockColumn()->itemAt(blockCount() - 1)->widget()->layout();
        if (last->count() < fieldsPerBlock)
            return static_cast<QVBoxLayout*>(last);
    }
    auto* block = new QWidget(fieldArea->widget());
    auto* fields = new QVBoxLayout(block);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    fields->setSizeConstraint(QLayout::SetMinimumSize); // see the block column
    // Before the stretch that takes the room below the newest field.
    blockColumn()->insertWidget(blockCount(), block, 0, Qt::AlignHCenter);
    block->show();
    return fields;
}

// The width at which the text area of `field` holds `characters` average
// characters: the style's frame around the text area, and QLineEdit's own
// 2 px beside the text, come on top. (A line edit's size hint will not do:
// some styles widen it by the room a combo box keeps for its arrow.)
int widthForCharacters(const QLineEdit* field, int characters)
{
    constexpr int innerMargin = 2;
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = QRect(0, 0, 1000, field->sizeHint().height());
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const int frame = option.rect.width() - text.width();
    return frame + 2 * innerMargin + characters * field->fontMetrics().averageCharWidth();
}

// The area is as wide as the fields with their margins, and the scroll bar
// beside them while it scrolls.
void fitAreaWidth(bool scrolls)
{
    const int fields = blockCount() > 0 ? fieldArea->widget()->sizeHint().width() : 0;
    const int bar = scrolls ? fieldArea->verticalScrollBar()->sizeHint().width() : 0;
    fieldArea->setFixedWidth(fields + bar);
}

// On Wayland a program can neither learn nor choose where its window is.
// Compositors place a new window about the middle of the screen and keep
// its top edge as it grows, so there the window grows to half the screen's
// height at most, which keeps "Exit" on the screen.
int roomOnScreen(const QScreen* screen)
{
    const int available = screen->availableGeometry().height();
    return QGuiApplication::platformName().startsWith(u"wayland") ? available / 2 : available;
}

// The window's screen; after the last monitor is unplugged, the primary
// screen, if any is left.
const QScreen* screenOfWindow()
{
    const QScreen* screen = top()->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// At a fractional scale, sizes and places on the screen are each rounded to
// whole pixels, which can put the window's frame a pixel past the screen.
int fractionalRounding()
{
    const qreal scale = top()->devicePixelRatioF();
    return scale == std::floor(scale) ? 0 : 1;
}

// The window at the height of its whole column, but no taller than the
// room on the screen, frame included (a pixel less at a fractional scale);
// the fields scroll in what remains. Never shorter than the column without
// its fields.
int naturalHeight(int rest, int column)
{
    const QScreen* screen = screenOfWindow();
    if (!screen)
        return column;
    const int frame = top()->frameGeometry().height() - top()->height();
    const int room = roomOnScreen(screen) - frame - fractionalRounding();
    return std::max(rest, std::min(column, room));
}

// What the window is decides the size a press asks for.
enum class Placement {
    Untouched,     // only the program has sized it: its natural size
    SizedByOthers, // resized by hand or restored: never smaller, and tall enough
    InALayout,     // tiled, snapped or maximised: the size it is given
};

// A window manager on X answers a request that would leave a tile with the
// tile again. A Wayland compositor need not answer: sway cuts a window grown
// past its tile off, "Exit" with it, and Qt tells the program nothing of the
// tiled states the compositor sends.
// What a tile shows is its extent: a layout shares the screen out, so each
// tile spans the available width or height, as a window snapped to half the
// screen does, less the compositor's borders and gaps. A floating window a
// user widens or restores rarely does, and where it does it only keeps its
// size and scrolls.
bool spansTheScreen()
{
    const QScreen* screen = screenOfWindow();
    if (!screen)
        return false;
    const QSize available = screen->availableGeometry().size();
    const QSize frame = top()->frameGeometry().size();
    const auto spans = [](int extent, int room) { return extent >= room - room / 20; };
    return spans(frame.width(), available.width()) || spans(frame.height(), available.height());
}

Placement placement()
{
    if (top()->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return Placement::InALayout;
    if (!sizedByOthers)
        return Placement::Untouched;
    return spansTheScreen() ? Placement::InALayout : Placement::SizedByOthers;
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
    takeNaturalSize();
}

// The window's height with every field in view.
int columnHeight()
{
    // The area counts no height of its own in the window's size hint.
    return top()->sizeHint().height() + fieldArea->widget()->sizeHint().height();
}

// A reported size that answers no request of the program's was set by
// someone else: from then on the window keeps the size it is given, and
// the fields scroll in it where it is too short for them. A report that
// answers the program's requests changes nothing, even one that comes
// between them: KWin on X answers a press's request in a window someone
// else sized with the new width first and the old height, and a scroll bar
// added for that moment would widen the window with a request of its own,
// whose late answer would then stand.
void noteReportedSize()
{
    const QSize reported = top()->windowHandle()->size();
    if (isRequestedSize(reported)) {
        learnRoundingDown(reported);
        return;
    }
    sizedByOthers = true;
    forgetRequestedSizes();
    fitAreaWidth(reported.height() < columnHeight());
}

void watchWindowSize()
{
    top()->winId(); // the window system's window, whose size is reported
    QWindow* window = top()->windowHandle();
    QObject::connect(window, &QWindow::widthChanged, fieldArea, noteReportedSize);
    QObject::connect(window, &QWindow::heightChanged, fieldArea, noteReportedSize);
}

// A window that grew past the bottom of the available area moves up, so
// that "Exit" stays on the screen.
void keepOnScreen()
{
    const QScreen* screen = screenOfWindow();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = top()->frameGeometry();
    const int overflow = frame.bottom() - available.bottom() + fractionalRounding();
    if (overflow > 0)
        top()->move(top()->x(), top()->y() - std::min(overflow, frame.top() - available.top()));
}

// Lays out the new field at once, so that the scroll range includes it;
// it is the last one, so scrolling to the end brings all of it into view.
void scrollToNewestField()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = fieldArea->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// A view at the end of the column stays there when the range changes: the
// newest field stays in view when a window manager answers a press's resize
// with a smaller one (a tile it keeps). A view scrolled elsewhere stays put.
void keepTheEndInView(int end)
{
    QScrollBar* bar = fieldArea->verticalScrollBar();
    if (bar->value() == previousScrollEnd)
        bar->setValue(end);
    previousScrollEnd = end;
}

} // namespace

QScrollArea* createFieldColumn(QWidget* top)
{
    constexpr int fieldMargin = 60;
    forgetRequestedSizes();
    sizedByOthers = false;
    roundingSlack = 0;
    previousScrollEnd = 0;
    fieldArea = new QScrollArea(top);
    fieldArea->setFrameShape(QFrame::NoFrame);
    fieldArea->setFocusPolicy(Qt::NoFocus); // Tab goes to the fields themselves
    fieldArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fieldArea->setWidgetResizable(true);
    // The area asks for no height: it takes what the window has left.
    fieldArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* fieldPane = new QWidget;
    auto* blockColumn = new QVBoxLayout(fieldPane);
    blockColumn->setContentsMargins(fieldMargin, 0, fieldMargin, 0);
    blockColumn->setSpacing(0);
    // A new field makes the column taller before the scroll area grows the
    // pane; laid out at the old height, every block, and so every field,
    // would be squeezed and moved back. Each layout first grows its widget
    // to what it holds, so a press moves no earlier field.
    blockColumn->setSizeConstraint(QLayout::SetMinimumSize);
    blockColumn->addStretch(1);
    fieldArea->setWidget(fieldPane);
    fitAreaWidth(false);
    QObject::connect(fieldArea->verticalScrollBar(), &QScrollBar::rangeChanged, fieldArea,
                     [](int, int maximum) { keepTheEndInView(maximum); });
    watchWindowSize();
    return fieldArea;
}

void takeNaturalSize()
{
    const int rest = top()->sizeHint().height(); // the area counts no height of its own
    // With the pixel more that a window system rounding down needs.
    const int column = columnHeight() + roundingSlack;
    const QSize current = top()->size();
    const Placement shape = placement();
    if (shape == Placement::InALayout) {
        fitAreaWidth(current.height() < column);
        return;
    }
    // A restore from maximised or a hand resize may have left the window
    // shorter than its column: it grows to show every field, and never
    // shrinks.
    const bool untouched = shape == Placement::Untouched;
    const int natural = naturalHeight(rest, column);
    const int height = untouched ? natural : std::max(natural, current.height());
    // The area's width first: a scroll bar widens the window.
    fitAreaWidth(height < column);
    const int width = top()->sizeHint().width();
    const QSize size(untouched ? width : std::max(width, current.width()), height);
    // A window a pixel short of a size that was rounded down is at it.
    if (current == size || current == size - QSize(0, roundingSlack))
        return; // nothing to ask for, and so nothing the window system will report
    noteRequestedSize(size, current);
    // On Wayland, the layout's new minimum size first: Qt commits it at
    // once, and a commit that came between the new window geometry and the
    // buffer drawn at it would make mutter clip the geometry to the old
    // buffer. On X it comes after: a minimum wider than the window would
    // make Qt ask for a size of its own before the program's.
    if (QGuiApplication::platformName().startsWith(u"wayland"))
        top()->layout()->activate();
    top()->resize(size);
    keepOnScreen();
}

QLineEdit* addPasswordField(const QString& password)
{
    QVBoxLayout* block = blockWithRoom();
    constexpr int widthInCharacters = 20;
    auto* field = new QLineEdit(block->parentWidget());
    field->setFixedWidth(widthForCharacters(field, widthInCharacters));
    const int number = (blockCount() - 1) * fieldsPerBlock + block->count() + 1;
    field->setAccessibleName(QStringLiteral("Password %1").arg(number));
    block->addWidget(field, 0, Qt::AlignCenter);
    field->insert(password);
    field->show();
    takeNaturalSize();
    scrollToNewestField();
    return field;
}
