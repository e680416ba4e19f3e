#pragma once

class QLineEdit;
class QScrollArea;
class QString;
class QVBoxLayout;
class QWidget;

// The column of password fields in a window: a frameless scroll area that
// takes all the height between "New Password" and "Exit" and scrolls, with
// its scroll bar in the fields' right margin, once it holds more than
// fits. It gives way first when the window is short, down to nothing. The
// window places area() in its layout with a stretch, so that it gets that
// height. The column owns the area: it goes with the column.
class FieldColumn {
  public:
    explicit FieldColumn(QWidget* top);
    ~FieldColumn();
    FieldColumn(const FieldColumn&) = delete;
    FieldColumn& operator=(const FieldColumn&) = delete;

    // Adds a field named "Password N" holding `password` below every earlier one.
    QLineEdit* addPasswordField(const QString& password);

    // Brings the newest field, all of it, into view.
    void scrollToNewestField();

    // The column's scroll area.
    QScrollArea* area() const
    {
        return area_;
    }

    // The height of every field together.
    int fieldsHeight() const;

    // The area's width: the fields with their margins, which hold the scroll
    // bar when there is one.
    int areaWidth() const;

    // Gives the area that width.
    void fitAreaWidth();

  private:
    QVBoxLayout* blockColumn() const;
    int blockCount() const;
    QVBoxLayout* blockWithRoom();
    void keepTheEndInView(int end);
    void makeRoomForScrollBar();

    QScrollArea* area_;
    // The end of the scroll range before its latest change (see keepTheEndInView).
    int previousScrollEnd_ = 0;
};
