#include "main_window.h"

#include "password_generator.h"
#include "secure_random.h"
#include "window_system.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QString>

#include <string>

namespace {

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

QLabel* makeInstructions(QWidget* top)
{
    // The acute accent (U+00B4) after "button," belongs to the text: keep it.
    auto* label = new QLabel(
        QStringLiteral("Click button,\u00B4\nselect with cursor,\nUse CTRL-C to copy"), top);
    label->setObjectName(QStringLiteral("Lbl1"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* makeButton(const QString& caption, const QString& name, QWidget* top)
{
    auto* button = new QPushButton(caption, top);
    button->setObjectName(name);
    return button;
}

} // namespace

MainWindow::MainWindow()
    : Lbl1(makeInstructions(this)),
      newPasswordButton_(
          makeButton(QStringLiteral("New Password"), QStringLiteral("NewPasswordButton"), this)),
      column_(this), windowSize_(this, column_),
      ExitButton(makeButton(QStringLiteral("Exit"), QStringLiteral("ExitButton"), this)),
      announcer_(this)
{
    constexpr int buttonMargin = 5;
    setWindowTitle(QStringLiteral("Password Generator"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addCentred(column, Lbl1, 0, 0);
    // A screen reader reads a button's description with its name. The button
    // has the focus as the window opens, so the instructions are heard then;
    // the label itself is read only when the user reviews the screen.
    newPasswordButton_->setAccessibleDescription(Lbl1->text());
    connect(newPasswordButton_, &QPushButton::clicked, this, &MainWindow::myButton);
    addCentred(column, newPasswordButton_, buttonMargin, buttonMargin);
    // The fields take whatever height the window has left, so that "Exit"
    // stays at its bottom edge.
    column->addWidget(column_.area(), 1, Qt::AlignHCenter);
    connect(ExitButton, &QPushButton::clicked, this, &MainWindow::onExit);
    addCentred(column, ExitButton, buttonMargin, buttonMargin);

    keepWindowGeometryCurrent(this);
    windowSize_.fitToColumn();
}

void MainWindow::myButton()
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
    QLineEdit* field = column_.addPasswordField(password);
    windowSize_.fitToColumn();
    column_.scrollToNewestField();
    QWidget::setTabOrder(above, field);
    QWidget::setTabOrder(field, ExitButton);
    // A screen reader user hears what the press made.
    announcer_.announce(QStringLiteral("%1 added").arg(field->accessibleName()));
}

void MainWindow::onExit()
{
    QCoreApplication::exit(0);
}

void MainWindow::showRandomSourceFailure(const std::system_error& error)
{
    // One message at a time: a press while it is open brings it forward
    // rather than stacking another exactly on top of it.
    if (randomSourceFailure_) {
        randomSourceFailure_->raise();
        randomSourceFailure_->activateWindow();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(),
                                QStringLiteral("No password could be made because the system's "
                                               "random source failed:\n%1")
                                    .arg(QString::fromLocal8Bit(error.what())),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal, as a message box would be: a window it blocked would ignore
    // a close from its frame, so the program could not be ended until the
    // box was found.
    box->setWindowModality(Qt::NonModal);
    box->show();
    randomSourceFailure_ = box;
}
