#include "geometry_resend.h"

#include <QEvent>
#include <QObject>
#include <QWindow>

namespace {

// Resizing the window to its own size sends the geometry again; the
// exposure's repaint commits it with the buffer drawn at that size.
class ResendOnExposure : public QObject {
  public:
    explicit ResendOnExposure(QWindow* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::Expose)
            return false;
        if (!window_->isExposed()) {
            heldUnexposed_ = true;
        } else if (heldUnexposed_) {
            heldUnexposed_ = false;
            window_->resize(window_->size());
        }
        return false; // the window handles its exposure as ever
    }

  private:
    QWindow* window_;
    bool heldUnexposed_ = false;
};

} // namespace

void resendGeometryOnExposure(QWindow* window)
{
    window->installEventFilter(new ResendOnExposure(window));
}
