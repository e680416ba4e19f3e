#include "field_column.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

QPointer<QWidget> top;
QPointer<QScrollArea> fieldArea;
QPointer<QVBoxLayout> blockColumn;

// Fields are grouped in blocks, so that a new field lays out and repaints
// one block and the short column of blocks, never every field there is.
constexpr int fieldsPerBlock = 100;

// The blocks come before the stretch at the end of the column.
int blockCount()
{
    return blockColumn->count() - 1;
}

QVBoxLayout* blockWithRoom()
{
    if (blockCount() > 0) {
        QLayout* last = blockColumn->itemAt(blockCount() - 1)->widget()->layout();
        if (last->count() < fieldsPerBlock)
            return static_cast<QVBoxLayout*>(last);
    }
    auto* block = new QWidget(fieldArea->widget());
    auto* fields = new QVBoxLayout(block);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    fields->setSizeConstraint(QLayout::SetMinimumSize); // see the block column
    // Before the stretch that takes the room below the newest field.
    blockColumn->insertWidget(blockCount(), block, 0, Qt::AlignHCenter);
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
int roomOnScreen()
{
    const int available = top->screen()->availableGeometry().height();
    return QGuiApplication::platformName().startsWith(u"wayland") ? available / 2 : available;
}

// The window at the height of all its fields, but no taller than the room
// on the screen, frame included; the fields scroll in what remains. Never
// shorter than the rest of the column. The area's width is fitted on the
// way, before the window's width is read: a scroll bar widens the window.
QSize naturalSize()
{
    const int fields = fieldArea->widget()->sizeHint().height();
    const int frame = top->frameGeometry().height() - top->height();
    const int room = roomOnScreen() - frame;
    const int rest = top->sizeHint().height(); // the area counts no height of its own
    fitAreaWidth(rest + fields > room);
    return {top->sizeHint().width(), std::max(rest, std::min(rest + fields, room))};
}

// Sizes the program has asked for that the window system may still report,
// oldest first. A reported size that is none of them was set by someone
// else. A fractional scale may round a size by a pixel.
QList<QSize> requestedSizes;
bool sizedByOthers = false;

bool near(int a, int b)
{
    return std::abs(a - b) <= 1;
}

// Width and height are reported one after the other, so each is checked on
// its own; once both match a request, the older requests are done with.
void noteReportedSize()
{
    const QSize reported = top->windowHandle()->size();
    const auto sameWidth = [&](QSize s) { return near(s.width(), reported.width()); };
    const auto sameHeight = [&](QSize s) { return near(s.height(), reported.height()); };
    if (std::none_of(requestedSizes.begin(), requestedSizes.end(), sameWidth) ||
        std::none_of(requestedSizes.begin(), requestedSizes.end(), sameHeight)) {
        sizedByOthers = true;
        requestedSizes.clear();
        fitAreaWidth(fieldArea->verticalScrollBar()->maximum() > 0);
        return;
    }
    const auto both = std::find_if(requestedSizes.begin(), requestedSizes.end(),
                                   [&](QSize s) { return sameWidth(s) && sameHeight(s); });
    if (both != requestedSizes.end())
        requestedSizes.erase(requestedSizes.begin(), both);
}

void watchWindowSize()
{
    top->winId(); // the window system's window, whose size is reported
    QWindow* window = top->windowHandle();
    QObject::connect(window, &QWindow::widthChanged, top, noteReportedSize);
    QObject::connect(window, &QWindow::heightChanged, top, noteReportedSize);
}

// A window that grew past the bottom of the available area moves up, so
// that "Exit" stays on the screen.
void keepOnScreen()
{
    const QRect available = top->screen()->availableGeometry();
    const QRect frame = top->frameGeometry();
    const int overflow = frame.bottom() - available.bottom();
    if (overflow > 0)
        top->move(top->x(), top->y() - std::min(overflow, frame.top() - available.top()));
}

// Lays out the new field at once, so that the scroll range includes it;
// it is the last one, so scrolling to the end brings all of it into view.
void scrollToNewestField()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = fieldArea->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace

QScrollArea* createFieldColumn(QWidget* window)
{
    top = window;
    requestedSizes.clear();
    sizedByOthers = false;
    fieldArea = new QScrollArea(top);
    fieldArea->setFrameShape(QFrame::NoFrame);
    fieldArea->setFocusPolicy(Qt::NoFocus); // Tab goes to the fields themselves
    fieldArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fieldArea->setWidgetResizable(true);
    // The area asks for no height: it takes what the window has left.
    fieldArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* fieldPane = new QWidget;
    blockColumn = new QVBoxLayout(fieldPane);
    blockColumn->setContentsMargins(60, 0, 60, 0);
    blockColumn->setSpacing(0);
    // A new field makes the column taller before the scroll area grows the
    // pane; laid out at the old height, every block, and so every field,
    // would be squeezed and moved back. Each layout first grows its widget
    // to what it holds, so a press moves no earlier field.
    blockColumn->setSizeConstraint(QLayout::SetMinimumSize);
    blockColumn->addStretch(1);
    fieldArea->setWidget(fieldPane);
    fitAreaWidth(false);
    // While the program sizes the window it knows whether the fields will
    // scroll; in a window sized by others, the scroll range tells.
    QObject::connect(fieldArea->verticalScrollBar(), &QScrollBar::rangeChanged, fieldArea,
                     [](int, int maximum) {
                         if (sizedByOthers)
                             fitAreaWidth(maximum > 0);
                     });
    watchWindowSize();
    return fieldArea;
}

void takeNaturalSize()
{
    if (sizedByOthers)
        return;
    const QSize size = naturalSize();
    if (size == top->size())
        return; // nothing to ask for, and so nothing the window system will report
    requestedSizes.append(size);
    top->resize(size);
    keepOnScreen();
}

QLineEdit* addPasswordField(const QString& password)
{
    QVBoxLayout* block = blockWithRoom();
    auto* field = new QLineEdit(block->parentWidget());
    field->setFixedWidth(widthForCharacters(field, 20));
    const int number = (blockCount() - 1) * fieldsPerBlock + block->count() + 1;
    field->setAccessibleName(QStringLiteral("Password %1").arg(number));
    block->addWidget(field, 0, Qt::AlignCenter);
    field->insert(password);
    field->show();
    takeNaturalSize();
    scrollToNewestField();
    return field;
}
