#include "startup.h"

#include "core_dumps.h"
#include "desktop_colour_scheme.h"
#include "main_window.h"
#include "startup_failure.h"
#include "window_system.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// Holds back Qt's messages while the application object is built. Qt
// reports a window system it cannot reach with warnings and then a fatal
// error, which would abort with a core dump; instead the user gets one line
// saying why and the program ends with status 1.
// Qt may report from another thread too (xcb's event thread starts inside
// the QApplication constructor), so the held messages have a lock. They are
// the process's, not a window's or a call's: Qt's message handler is a plain
// function, which any thread may be inside of when it is taken away again,
// so what it writes to must outlive every call.
std::mutex heldMessagesLock;
QStringList heldMessages;
QString firstHeldMessage;

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::lock_guard lock(heldMessagesLock);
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
    showStartupFailure(line);
    std::_Exit(EXIT_FAILURE);
}

void releaseStartupMessages()
{
    qInstallMessageHandler(nullptr);
    const std::lock_guard lock(heldMessagesLock);
    for (const QString& message : std::as_const(heldMessages))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    heldMessages.clear();
    firstHeldMessage.clear();
}

} // namespace

int runPasswordGenerator()
{
    disableCoreDumps();

    // The toolkit is given the program's name only, never the command line,
    // so that options such as -platform or -style have no effect.
    char name[] = "password-generator";
    char* arguments[] = {name, nullptr};
    int count = 1;

    qInstallMessageHandler(holdStartupMessage);
    QApplication application(count, arguments);
    releaseStartupMessages();
    // Wayland's app id: docks and task bars match it to the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.PasswordGenerator"));
    followDesktopColourScheme();

    auto top = std::make_unique<MainWindow>();
    top->show();
    const int status = QApplication::exec();
    // The window and its fields go first; the connection to the window
    // system is then brought to rest before the application object ends it.
    top.reset();
    settleConnectionBeforeExit();
    return status;
}
