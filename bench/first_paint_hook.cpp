// Linked into a start-up probe: once the first window has been painted and
// flushed, prints the process's resident memory and ends it at once, so that
// the caller can time the start-up from outside.
#include "resident_memory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

void report()
{
    std::printf("rss_kb %ld\n", residentKilobytes());
    std::fflush(stdout);
    std::_Exit(0);
}

class FirstPaint : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The zero timer fires once this paint has been flushed to the screen.
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && !seen) {
            seen = true;
            QTimer::singleShot(0, report);
        }
        return false;
    }

  private:
    bool seen = false;
};

void watchForFirstPaint()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstPaint)
