#include "main_window.h"

#include "announcement.h"
#include "compositor_geometry.h"
#include "field_column.h"
#include "password_generator.h"
#include "secure_random.h"
#include "window_size.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QString>

#include <string>
#include <system_error>

namespace {

QPointer<QWidget> top;
QPointer<QPushButton> ExitButton;
QPointer<QMessageBox> randomSourceFailure;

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

void showRandomSourceFailure(const std::system_error& error)
{
    // One message at a time: a press while it is open brings it forward
    // rather than stacking another exactly on top of it.
    if (randomSourceFailure) {
        randomSourceFailure->raise();
        randomSourceFailure->activateWindow();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, top->windowTitle(),
                                QStringLiteral("No password could be made because the system's "
                                               "random source failed:\n%1")
                                    .arg(QString::fromLocal8Bit(error.what())),
                                QMessageBox::Ok, top);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal, as a message box would be: a window it blocked would ignore
    // a close from its frame, so the program could not be ended until the
    // box was found.
    box->setWindowModality(Qt::NonModal);
    box->show();
    randomSourceFailure = box;
}

} // namespace

std::unique_ptr<QWidget> buildMainWindow()
{
    constexpr int buttonMargin = 5;
    auto window = std::make_unique<QWidget>();
    top = window.get();
    top->setWindowTitle(QStringLiteral("Password Generator"));

    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The acute accent (U+00B4) after "button," belongs to the text: keep it.
    auto* Lbl1 = new QLabel(
        QStringLiteral("Click button,\u00B4\nselect with cursor,\nUse CTRL-C to copy"), top);
    Lbl1->setObjectName(QStringLiteral("Lbl1"));
    Lbl1->setAlignment(Qt::AlignCenter);
    addCentred(column, Lbl1, 0, 0);

    auto* NewPasswordButton = new QPushButton(QStringLiteral("New Password"), top);
    NewPasswordButton->setObjectName(QStringLiteral("NewPasswordButton"));
    // A screen reader reads a button's description with its name. The button
    // has the focus as the window opens, so the instructions are heard then;
    // the label itself is read only when the user reviews the screen.
    NewPasswordButton->setAccessibleDescription(Lbl1->text());
    QObject::connect(NewPasswordButton, &QPushButton::clicked, myButton);
    addCentred(column, NewPasswordButton, buttonMargin, buttonMargin);

    // The fields take whatever height the window has left, so that "Exit"
    // stays at its bottom edge.
    column->addWidget(createFieldColumn(top), 1, Qt::AlignHCenter);
    followWindowSize(top);
    keepCompositorGeometry(top);

    ExitButton = new QPushButton(QStringLiteral("Exit"), top);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    QObject::connect(ExitButton, &QPushButton::clicked, onExit);
    addCentred(column, ExitButton, buttonMargin, buttonMargin);

    fitWindowToColumn();
    return window;
}

void myButton()
{
    QString password;
    try {
        std::string drawn = makePassword();
        password = QString::fromLatin1(drawn);
        wipe(drawn.data(), drawn.size());
    } catch (const std::system_error& error) {
        showRandomSourceFailure(error);
        return;
    }

    // Tab follows the column: the new field comes after the one above it
    // and before "Exit". The field takes the password's block as its own
    // text, so nothing else of it is left to wipe.
    QWidget* above = ExitButton->previousInFocusChain();
    QLineEdit* field = addPasswordField(password);
    fitWindowToColumn();
    scrollToNewestField();
    QWidget::setTabOrder(above, field);
    QWidget::setTabOrder(field, ExitButton);
    // A screen reader user hears what the press made.
    announce(top, QStringLiteral("%1 added").arg(field->accessibleName()));
}

void onExit()
{
    QCoreApplication::exit(0);
}
