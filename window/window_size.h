#pragma once

#include "requested_sizes.h"

#include <QMetaObject>
#include <QSize>

class FieldColumn;
class QScreen;
class QWidget;
struct PlaceFacts;
struct WindowFacts;

// The size of a window `top` with its column of fields: the window asks for
// the size its column needs, and follows the sizes the window system
// reports. A size that answers none of the program's requests was set by
// someone else, and from then on the window keeps the size it is given.
class WindowSize {
  public:
    // `top`'s window system window is made here, and both must outlive this.
    WindowSize(QWidget* top, FieldColumn& column);
    ~WindowSize();
    WindowSize(const WindowSize&) = delete;
    WindowSize& operator=(const WindowSize&) = delete;

    // Sets whether the fields scroll and asks the window system for the
    // size the window should have for its column, if it is not at it (see
    // chooseWindowSize), moving it where the program places its window
    // (see choosePlace).
    void fitToColumn();

    // The newest size the program asked for and has not seen someone else
    // override, or an invalid size.
    QSize newestRequest() const
    {
        return requests_.newest();
    }

  private:
    const QScreen* screenOfWindow() const;
    bool fractionalScale() const;
    int naturalWidth() const;
    WindowFacts factsOfWindow() const;
    PlaceFacts placeOfWindow(QSize size) const;
    void resizeAndPlace(QSize size);
    void learnRoundingDown(QSize reported);
    void followReportedSize();

    QWidget* top_;
    FieldColumn& column_;
    RequestedSizes requests_;
    bool sizedByOthers_ = false;
    // The pixel more to ask for where the window system rounds sizes down
    // (see learnRoundingDown).
    int roundingSlack_ = 0;
    QMetaObject::Connection widthReports_;
    QMetaObject::Connection heightReports_;
};
