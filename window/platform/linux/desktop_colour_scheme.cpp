#include "desktop_colour_scheme.h"

#include "colour_scheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace {

// Where GNOME publishes the user's choice: the desktop portal's settings.
const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colourSchemeKey = QStringLiteral("color-scheme");

// Takes the portal's word of a change of the choice while the program runs.
class ColourSchemeChanges : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

  public slots:
    // SettingChanged: the namespace, the key and the new value.
    void settingChanged(const QDBusMessage& change)
    {
        const QList<QVariant> arguments = change.arguments();
        if (arguments.size() == 3)
            showColourScheme(portalColourScheme(arguments[2]));
    }
};

} // namespace

void followDesktopColourScheme()
{
    if (!onGnome(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* changes = new ColourSchemeChanges(qApp);
    bus.connect(portal, portalPath, settings, QStringLiteral("SettingChanged"),
                {appearance, colourSchemeKey}, QString(), changes,
                SLOT(settingChanged(QDBusMessage)));

    // Asked without waiting, so that a portal that is slow to start or
    // missing holds nothing up; an error leaves Qt's palette as it is. Read
    // is in every version of the portal (ReadOne only from version 2).
    QDBusMessage read =
        QDBusMessage::createMethodCall(portal, portalPath, settings, QStringLiteral("Read"));
    read << appearance << colourSchemeKey;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(read), changes);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* call) {
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            showColourScheme(portalColourScheme(reply.arguments().constFirst()));
        call->deleteLater();
    });
}

#include "desktop_colour_scheme.moc"
