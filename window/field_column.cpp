#include "field_column.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>

#include <algorithm>

namespace {

QPointer<QWidget> top;
QPointer<QScrollArea> fieldArea;
QPointer<QVBoxLayout> blockColumn;

// Fields are grouped in blocks, so that a new field lays out and repaints
// one block and the short column of blocks, never every field there is.
constexpr int fieldsPerBlock = 100;

QVBoxLayout* blockWithRoom()
{
    const int blocks = blockColumn->count();
    if (blocks > 0) {
        QLayout* last = blockColumn->itemAt(blocks - 1)->widget()->layout();
        if (last->count() < fieldsPerBlock)
            return static_cast<QVBoxLayout*>(last);
    }
    auto* block = new QWidget(fieldArea->widget());
    auto* fields = new QVBoxLayout(block);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    blockColumn->addWidget(block, 0, Qt::AlignCenter);
    block->show();
    return fields;
}

// The width of `field` when its text area holds `characters` average
// characters: the line edit's own size hint, with its text area resized.
int widthForCharacters(const QLineEdit* field, int characters)
{
    constexpr int hintedCharacters = 17; // QLineEdit's hint counts 17 'x'
    const QFontMetrics metrics = field->fontMetrics();
    return field->sizeHint().width() - hintedCharacters * metrics.horizontalAdvance(u'x') +
           characters * metrics.averageCharWidth();
}

// The fields take their full height while the framed window fits in the
// screen's available area; past that the area keeps the height that fills
// the screen and scrolls, with its scroll bar beside the fields.
void fitFieldArea()
{
    const int restOfWindow =
        top->sizeHint().height() - (fieldArea->isHidden() ? 0 : fieldArea->maximumHeight());
    const int frame = top->frameGeometry().height() - top->height();
    const int room = top->screen()->availableGeometry().height() - frame - restOfWindow;
    QWidget* pane = fieldArea->widget();
    const QSize fields = pane->sizeHint();
    const bool scrolls = fields.height() > room;
    const int barWidth = scrolls ? fieldArea->verticalScrollBar()->sizeHint().width() : 0;
    pane->resize(fields);
    fieldArea->setFixedSize(fields.width() + barWidth, std::min(fields.height(), room));
    fieldArea->show();
}

void takeNaturalSize()
{
    top->resize(top->sizeHint());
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

// Resizing the pane has set the scroll range; the new field is the last
// one, so scrolling to the end brings all of it into view.
void scrollToNewestField()
{
    QScrollBar* bar = fieldArea->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace

QScrollArea* createFieldColumn(QWidget* window)
{
    top = window;
    fieldArea = new QScrollArea(top);
    fieldArea->setFrameShape(QFrame::NoFrame);
    fieldArea->setFocusPolicy(Qt::NoFocus); // Tab goes to the fields themselves
    fieldArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fieldPane = new QWidget;
    blockColumn = new QVBoxLayout(fieldPane);
    blockColumn->setContentsMargins(60, 0, 60, 0);
    blockColumn->setSpacing(0);
    fieldArea->setWidget(fieldPane);
    fieldArea->hide();
    return fieldArea;
}

QLineEdit* addPasswordField(const QString& password)
{
    QVBoxLayout* block = blockWithRoom();
    auto* field = new QLineEdit(block->parentWidget());
    field->setFixedWidth(widthForCharacters(field, 20));
    const int number = (blockColumn->count() - 1) * fieldsPerBlock + block->count() + 1;
    field->setAccessibleName(QStringLiteral("Password %1").arg(number));
    block->addWidget(field, 0, Qt::AlignCenter);
    field->insert(password);
    field->show();
    fitFieldArea();
    takeNaturalSize();
    keepOnScreen();
    scrollToNewestField();
    return field;
}
