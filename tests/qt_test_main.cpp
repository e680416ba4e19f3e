#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Any warning Qt prints during a test is a fault of the window, except the
// offscreen platform's note that it keeps no size limits for a window manager.
void failOnQtWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg ||
        message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    ADD_FAILURE() << "Qt: " << message.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt warns when a session has no runtime folder, as under CI's root.
    const QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qInstallMessageHandler(failOnQtWarning);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
