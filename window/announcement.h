#pragma once

#include <QtGlobal>

class QAccessibleInterface;
class QString;
class QWidget;

// Has a screen reader say a message on behalf of a window, without a change
// to what the window shows: no widget is added, nothing takes the focus.
class Announcer {
  public:
    explicit Announcer(QWidget* window) : window_(window) {}
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    ~Announcer();
#endif

    void announce(const QString& message);

  private:
    QWidget* window_;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Before Qt 6.8 the window's notification in the accessibility tree
    // (see announcement.cpp), made at the first announcement.
    QAccessibleInterface* notification_ = nullptr;
#endif
};
