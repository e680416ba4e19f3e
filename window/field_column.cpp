#include "field_column.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QLineEdit>
#include <QMargins>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// The room beside the fields on either side, which also holds the scroll
// bar (see makeRoomForScrollBar).
constexpr int fieldMargin = 60;

// Fields are grouped in blocks, so that a new field lays out and repaints
// one block and the short column of blocks, never every field there is.
constexpr int fieldsPerBlock = 100;

// The width at which the text area of `field` holds `characters` average
// characters: the style's frame around the text area, and QLineEdit's own
// 2 px beside the text, come on top. The average is taken unrounded, as
// text is laid out: a rounded one is up to half a pixel short a character.
// (A line edit's size hint will not do: some styles widen it by the room a
// combo box keeps for its arrow.)
int widthForCharacters(const QLineEdit* field, int characters)
{
    constexpr int innerMargin = 2;
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = QRect(0, 0, 1000, field->sizeHint().height());
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const int frame = option.rect.width() - text.width();
    const qreal average = QFontMetricsF(field->font(), field).averageCharWidth();
    return frame + 2 * innerMargin + int(std::ceil(characters * average));
}

// Runs `onResize` each time the watched widget is resized.
class ResizeWatch : public QObject {
  public:
    ResizeWatch(QObject* parent, std::function<void()> onResize)
        : QObject(parent), onResize_(std::move(onResize))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            onResize_();
        return false;
    }

  private:
    std::function<void()> onResize_;
};

} // namespace

FieldColumn::FieldColumn(QWidget* top) : area_(new QScrollArea(top))
{
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus); // Tab goes to the fields themselves
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidgetResizable(true);
    // The area asks for no height: it takes what the window has left.
    area_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* fieldPane = new QWidget;
    auto* blocks = new QVBoxLayout(fieldPane);
    blocks->setContentsMargins(fieldMargin, 0, fieldMargin, 0);
    blocks->setSpacing(0);
    // A new field makes the column taller before the scroll area grows the
    // pane; laid out at the old height, every block, and so every field,
    // would be squeezed and moved back. Each layout first grows its widget
    // to what it holds, so a press moves no earlier field.
    blocks->setSizeConstraint(QLayout::SetMinimumSize);
    blocks->addStretch(1);
    area_->setWidget(fieldPane);
    // The viewport narrows as the scroll bar appears beside it and widens as
    // it goes.
    area_->viewport()->installEventFilter(
        new ResizeWatch(area_, [this] { makeRoomForScrollBar(); }));
    fitAreaWidth();
    QObject::connect(area_->verticalScrollBar(), &QScrollBar::rangeChanged, area_,
                     [this](int, int maximum) { keepTheEndInView(maximum); });
}

FieldColumn::~FieldColumn()
{
    delete area_;
}

// The pane's layout: the blocks of fields, then a stretch.
QVBoxLayout* FieldColumn::blockColumn() const
{
    return static_cast<QVBoxLayout*>(area_->widget()->layout());
}

// The blocks come before the stretch at the end of the column.
int FieldColumn::blockCount() const
{
    return blockColumn()->count() - 1;
}

QVBoxLayout* FieldColumn::blockWithRoom()
{
    if (blockCount() > 0) {
        QLayout* last = blockColumn()->itemAt(blockCount() - 1)->widget()->layout();
        if (last->count() < fieldsPerBlock)
            return static_cast<QVBoxLayout*>(last);
    }
    auto* block = new QWidget(area_->widget());
    auto* fields = new QVBoxLayout(block);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    fields->setSizeConstraint(QLayout::SetMinimumSize); // see the block column
    // Before the stretch that takes the room below the newest field.
    blockColumn()->insertWidget(blockCount(), block, 0, Qt::AlignHCenter);
    block->show();
    return fields;
}

// A view at the end of the column stays there when the range changes: the
// newest field stays in view when a window manager answers a press's resize
// with a smaller one (a tile it keeps). A view scrolled elsewhere stays put.
void FieldColumn::keepTheEndInView(int end)
{
    QScrollBar* bar = area_->verticalScrollBar();
    if (bar->value() == previousScrollEnd_)
        bar->setValue(end);
    previousScrollEnd_ = end;
}

// The scroll bar takes its width from the fields' right margin, inside the
// area's width: showing or hiding it changes neither the window's minimum
// size nor its size, so a size someone else gives never makes the program
// ask for another. The pane is then exactly as wide as the viewport, so the
// fields stay whole, where they were, and cannot scroll sideways.
void FieldColumn::makeRoomForScrollBar()
{
    const int bar = area_->maximumViewportSize().width() - area_->viewport()->width();
    QMargins margins = blockColumn()->contentsMargins();
    margins.setRight(std::max(0, fieldMargin - bar));
    if (margins != blockColumn()->contentsMargins())
        blockColumn()->setContentsMargins(margins);
}

QLineEdit* FieldColumn::addPasswordField(const QString& password)
{
    QVBoxLayout* block = blockWithRoom();
    constexpr int widthInCharacters = 20;
    auto* field = new QLineEdit(block->parentWidget());
    field->setFixedWidth(widthForCharacters(field, widthInCharacters));
    const int number = (blockCount() - 1) * fieldsPerBlock + block->count() + 1;
    field->setAccessibleName(QStringLiteral("Password %1").arg(number));
    // UI Automation gives each field an id of its own from its object name.
    field->setObjectName(QStringLiteral("PasswordField%1").arg(number));
    block->addWidget(field, 0, Qt::AlignCenter);
    // Set, not inserted: an insert is an edit of the user's, one undo step a
    // character, so Ctrl+Z would take the password out again, and the undo
    // history, growing, would free blocks holding its characters. setText
    // records no edit, and shares the caller's copy rather than making one.
    field->setText(password);
    field->show();
    return field;
}

// Lays out the new field at once, so that the scroll range includes it;
// it is the last one, so scrolling to the end brings all of it into view.
void FieldColumn::scrollToNewestField()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = area_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

int FieldColumn::fieldsHeight() const
{
    return area_->widget()->sizeHint().height();
}

// The fields with both margins whole, whatever the scroll bar has taken
// from the right one.
int FieldColumn::areaWidth() const
{
    if (blockCount() == 0)
        return 0;
    const QMargins margins = blockColumn()->contentsMargins();
    return area_->widget()->sizeHint().width() - margins.left() - margins.right() + 2 * fieldMargin;
}

void FieldColumn::fitAreaWidth()
{
    area_->setFixedWidth(areaWidth());
}
