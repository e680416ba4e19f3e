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
class StartupMessageHold {
  public:
    StartupMessageHold()
    {
        qInstallMessageHandler(hold);
    }

    // Lets Qt's messages through again, the held ones first.
    void release()
    {
        qInstallMessageHandler(nullptr);
        Held& held = heldMessages();
        const std::lock_guard lock(held.lock);
        for (const QString& message : std::as_const(held.messages))
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        held.messages.clear();
        held.first.clear();
    }

  private:
    // Qt may report from another thread too (xcb's event thread starts
    // inside the QApplication constructor), so the messages have a lock.
    struct Held {
        std::mutex lock;
        QStringList messages;
        QString first;
    };

    // Qt's message handler is a plain function, with no object of its own,
    // and a thread may still be inside it after it has been taken away
    // again: what it writes to has to outlive every call, so it is the
    // process's, made at the first message and kept to the end.
    static Held& heldMessages()
    {
        static Held held;
        return held;
    }

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        Held& held = heldMessages();
        const std::lock_guard lock(held.lock);
        if (type != QtFatalMsg) {
            if (held.messages.isEmpty())
                held.first = message;
            held.messages.append(qFormatLogMessage(type, context, message));
            return;
        }
        // The first message names the cause; the fatal one only says that
        // no window system could be used.
        const QString reason = held.messages.isEmpty() ? message : held.first;
        const QString line = QStringLiteral("Password Generator cannot open its window: %1")
                                 .arg(reason.section(u'\n', 0, 0).trimmed());
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        showStartupFailure(line);
        std::_Exit(EXIT_FAILURE);
    }
};

} // namespace

int runPasswordGenerator()
{
    disableCoreDumps();

    // The toolkit is given the program's name only, never the command line,
    // so that options such as -platform or -style have no effect.
    char name[] = "password-generator";
    char* arguments[] = {name, nullptr};
    int count = 1;

    StartupMessageHold messages;
    QApplication application(count, arguments);
    messages.release();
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
