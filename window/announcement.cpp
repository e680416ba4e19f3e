#include "announcement.h"

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void announce(QWidget* window, const QString& message)
{
    QAccessibleAnnouncementEvent event(window, message);
    QAccessible::updateAccessibility(&event);
}

#else

#include <QPointer>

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
        return !window_.isNull();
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
    QPointer<QWidget> window_;
    QString message_;
};

} // namespace

void announce(QWidget* window, const QString& message)
{
    // Qt's accessibility cache owns the notification once it has an id.
    static Notification* notification = nullptr;
    if (!notification || !notification->isValid()) {
        notification = new Notification(window);
        QAccessible::registerAccessibleInterface(notification);
    }
    notification->show(message);
}

#endif
