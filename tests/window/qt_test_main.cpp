#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Any warning Qt prints during a test is a fault of the window, except the
// offscreen platform's notes that it keeps no size limits for a window
// manager and no stacking order and, on Windows, what Qt says of calls that Wine does not
// implement.
bool isPlatformNote(const QString& message)
{
    static const QStringList notes = {
        QStringLiteral("This plugin does not support propagateSizeHints()"),
        QStringLiteral("This plugin does not support raise()"),
#ifdef _WIN32
        QStringLiteral("EnableNonClientDpiScaling() failed"),
        QStringLiteral("SetProcessDpiAwarenessContext("),
        QStringLiteral("QPixmap::fromWinHICON(), failed to GetIconInfo()"),
        QStringLiteral("\"Unable to open monitor interface to "), // Qt 6.8 under Wine 10
#endif
    };
    return std::any_of(notes.begin(), notes.end(),
                       [&](const QString& note) { return message.startsWith(note); });
}

void failOnQtWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || isPlatformNote(message))
        return;
    ADD_FAILURE() << "Qt: " << message.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    // On Linux the window is tested off screen, unless a test names a real
    // display server's platform (xcb, in an X session of its own); on
    // Windows the offscreen platform has no fonts, so the tests run on the
    // real one.
    const QByteArray platform = qgetenv("WINDOW_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? "offscreen" : platform);
#endif
    // Qt warns when a session has no runtime folder, as under CI's root.
    const QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qInstallMessageHandler(failOnQtWarning);
    QApplication application(argc, argv);
    // A run of the tests with a large font, as a user may set.
    if (const int points = qEnvironmentVariableIntValue("WINDOW_TEST_FONT_POINTS")) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    return RUN_ALL_TESTS();
}
