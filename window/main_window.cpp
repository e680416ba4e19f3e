#include "main_window.h"

#include "password_generator.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // keep std::min usable
#endif
#include <windows.h>
#endif

namespace {

QPointer<QWidget> top;
QPointer<QScrollArea> fieldArea;
QPointer<QVBoxLayout> blockColumn;
QPointer<QPushButton> ExitButton;

// Adds `widget` to `column` in a strip of its own with the given margins,
// centred at its natural size; a widget added without an alignment would be
// stretched to the strip's width.
void addCentred(QVBoxLayout* column, QWidget* widget, int horizontalMargin, int verticalMargin)
{
    auto* strip = new QVBoxLayout;
    strip->setContentsMargins(horizontalMargin, verticalMargin, horizontalMargin, verticalMargin);
    strip->addWidget(widget, 0, Qt::AlignCenter);
    column->addLayout(strip);
}

void takeNaturalSize()
{
    top->resize(top->sizeHint());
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

void showRandomSourceFailure(const std::system_error& error)
{
    auto* box = new QMessageBox(QMessageBox::Critical, top->windowTitle(),
                                QStringLiteral("No password could be made because the system's "
                                               "random source failed:\n%1")
                                    .arg(QString::fromLocal8Bit(error.what())),
                                QMessageBox::Ok, top);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Holds back Qt's messages while the application object is built. Qt
// reports a window system it cannot reach with warnings and then a fatal
// error, which would abort with a core dump; instead the user gets one line
// saying why and the program ends with status 1.
QStringList heldMessages;
QString firstHeldMessage;

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (heldMessages.isEmpty())
            firstHeldMessage = message;
        heldMessages.append(qFormatLogMessage(type, context, message));
        return;
    }
    // The first message names the cause; the fatal one only says that no
    // window system could be used.
    const QString reason = heldMessages.isEmpty() ? message : firstHeldMessage;
    const QString line = QStringLiteral("Password Generator cannot open its window: %1")
                             .arg(reason.section(u'\n', 0, 0).trimmed());
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
#ifdef _WIN32
    // A Windows program without a console has no visible stderr.
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(line.utf16()), L"Password Generator",
                MB_OK | MB_ICONERROR);
#endif
    std::_Exit(EXIT_FAILURE);
}

void releaseStartupMessages()
{
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::as_const(heldMessages))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    heldMessages.clear();
    firstHeldMessage.clear();
}

} // namespace

std::unique_ptr<QWidget> buildMainWindow()
{
    auto window = std::make_unique<QWidget>();
    top = window.get();
    top->setWindowTitle(QStringLiteral("Password Generator"));

    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* Lbl1 = new QLabel(
        QStringLiteral("Click button,\u00B4\nselect with cursor,\nUse CTRL-C to copy"), top);
    Lbl1->setObjectName(QStringLiteral("Lbl1"));
    Lbl1->setAlignment(Qt::AlignCenter);
    addCentred(column, Lbl1, 0, 0);

    auto* NewPasswordButton = new QPushButton(QStringLiteral("New Password"), top);
    NewPasswordButton->setObjectName(QStringLiteral("NewPasswordButton"));
    QObject::connect(NewPasswordButton, &QPushButton::clicked, myButton);
    addCentred(column, NewPasswordButton, 5, 5);

    // The fields live in a frameless scroll area, hidden until the first
    // field exists; it only scrolls once the column outgrows the screen.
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
    column->addWidget(fieldArea, 0, Qt::AlignHCenter);
    // Space the user adds by resizing the window opens between the newest
    // field and "Exit", which stays at the bottom edge.
    column->addStretch(1);

    ExitButton = new QPushButton(QStringLiteral("Exit"), top);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    QObject::connect(ExitButton, &QPushButton::clicked, onExit);
    addCentred(column, ExitButton, 5, 5);

    takeNaturalSize();
    return window;
}

void myButton()
{
    QString password;
    try {
        password = QString::fromLatin1(makePassword());
    } catch (const std::system_error& error) {
        showRandomSourceFailure(error);
        return;
    }

    QVBoxLayout* block = blockWithRoom();
    auto* field = new QLineEdit(block->parentWidget());
    field->setFixedWidth(widthForCharacters(field, 20));
    const int number = (blockColumn->count() - 1) * fieldsPerBlock + block->count() + 1;
    field->setAccessibleName(QStringLiteral("Password %1").arg(number));
    block->addWidget(field, 0, Qt::AlignCenter);
    // Tab follows the column: the new field comes after the one above it
    // and before "Exit".
    QWidget::setTabOrder(ExitButton->previousInFocusChain(), field);
    QWidget::setTabOrder(field, ExitButton);
    field->insert(password);
    field->show();
    fitFieldArea();
    takeNaturalSize();
    keepOnScreen();
    scrollToNewestField();
}

void onExit()
{
    QCoreApplication::exit(0);
}

int runPasswordGenerator()
{
    // The toolkit is given the program's name only, never the command line,
    // so that options such as -platform or -style have no effect.
    char name[] = "password-generator";
    char* arguments[] = {name, nullptr};
    int count = 1;

    qInstallMessageHandler(holdStartupMessage);
    QApplication application(count, arguments);
    releaseStartupMessages();

    const std::unique_ptr<QWidget> window = buildMainWindow();
    window->show();
    return QApplication::exec();
}
