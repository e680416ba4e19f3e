#include "announcement.h"

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void Announcer::announce(const QString& message)
{
    QAccessibleAnnouncementEvent event(window_, message);
    QAccessible::updateAccessibility(&event);
}

#else

namespace {

// Before Qt 6.8 there is no announcement event. Screen readers speak a
// notification as it comes to show, so the window has one, in the
// accessibility tree only: no widget, nothing drawn, never focused.
class Notification : public QAccessibleInterface {
  public:
    explicit Notification(QWidget* window) : window_(window) {}

    void show(const QString& message)
    {
        message_ = message;
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    bool isValid() const override
    {
        return window_ != nullptr;
    }
    QObject* object() const override
    {
        return nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(window_);
    }
    QAccessibleInterface* childAt(int, int) const override
    {
        return nullptr;
    }
    QAccessibleInterface* child(int) const override
    {
        return nullptr;
    }
    int childCount() const override
    {
        return 0;
    }
    int indexOfChild(const QAccessibleInterface*) const override
    {
        return -1;
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? message_ : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        return {};
    }
    QAccessible::Role role() const override
    {
        return QAccessible::Notification;
    }
    QAccessible::State state() const override
    {
        return {};
    }

  private:
    QWidget* window_; // the announcer's, which the notification does not outlive
    QString message_;
};

} // namespace

void Announcer::announce(const QString& message)
{
    // Qt's accessibility cache holds the notification once it has an id.
    if (!notification_) {
        notification_ = new Notification(window_);
        QAccessible::registerAccessibleInterface(notification_);
    }
    static_cast<Notification*>(notification_)->show(message);
}

Announcer::~Announcer()
{
    if (notification_)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(notification_));
}

#endif
