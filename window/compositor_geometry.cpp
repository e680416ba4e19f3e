#include "compositor_geometry.h"

#include "on_wayland.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace {

// Qt holds a Wayland window unexposed from the moment a frame callback is
// late by its timeout (100 ms: a busy machine or compositor) until the
// callback comes, and sends no window geometry (xdg_surface's
// set_window_geometry) in between. A resize meanwhile, the program's own or
// the compositor's (a restore), then reaches the compositor as a buffer of
// the new size with the old geometry, and mutter keeps that geometry: it
// snaps, tiles, restores and takes screenshots of the window at a size the
// window no longer has. Resizing the window to its own size sends the
// geometry again; the exposure's repaint commits it with the buffer drawn
// at that size.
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

void keepCompositorGeometry(QWidget* top)
{
    if (!onWayland())
        return;
    QWindow* window = top->windowHandle();
    window->installEventFilter(new ResendOnExposure(window));
}
