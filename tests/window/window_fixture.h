#pragma once

#include "main_window.h"
#include "password_checks.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// The main window as the tests see it, shown on Qt's offscreen platform.
inline bool isPassword(const QString& text)
{
    return isPassword(std::string_view(text.toStdString()));
}

// The event loop with a guard: if nothing ends it within 20 s, the guard
// does, with a status no handler gives, so a broken exit fails the test.
inline int runEventLoopGuarded()
{
    constexpr int guardStatus = 99;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(guardStatus); });
    guard.start(20000);
    return QApplication::exec();
}

class Window : public testing::Test {
  protected:
    void SetUp() override
    {
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
        waitForRequestedSize();
    }

    // What the user sees in the window, from top to bottom.
    QList<QWidget*> column() const
    {
        QList<QWidget*> widgets;
        for (QWidget* widget : top->findChildren<QWidget*>())
            if (widget->isVisible() && !widget->isWindow() &&
                (qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget) ||
                 qobject_cast<QLineEdit*>(widget)))
                widgets.append(widget);
        std::sort(widgets.begin(), widgets.end(),
                  [this](QWidget* a, QWidget* b) { return y(a) < y(b); });
        return widgets;
    }

    // Positions relative to the window, whatever the widget's parent.
    int y(const QWidget* widget) const
    {
        return widget->mapTo(top.get(), QPoint(0, 0)).y();
    }
    QRect place(const QWidget* widget) const
    {
        return QRect(widget->mapTo(top.get(), QPoint(0, 0)), widget->size());
    }

    QList<QLineEdit*> fields() const
    {
        QList<QLineEdit*> result;
        for (QWidget* widget : column())
            if (auto* field = qobject_cast<QLineEdit*>(widget))
                result.append(field);
        return result;
    }

    // The fields' scroll bar, once they outgrow the window.
    QScrollBar* visibleScrollBar() const
    {
        for (auto* bar : top->findChildren<QScrollBar*>())
            if (bar->isVisible())
                return bar;
        return nullptr;
    }

    QPushButton* button(const QString& caption) const
    {
        for (auto* candidate : top->findChildren<QPushButton*>())
            if (candidate->text() == caption)
                return candidate;
        return nullptr;
    }

    // A press as the user makes it, and what the user then sees: the
    // window at the size the program asked for last.
    void press(const QString& caption)
    {
        click(caption);
        waitForRequestedSize();
    }

    // The click alone: on "Exit", and in a case that answers the press's
    // resize itself, as a tiling window manager does.
    void click(const QString& caption)
    {
        QTest::mouseClick(button(caption), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // A window system may answer a resize late, and Wine may set an older
    // size for a moment after its answer, which the program then asks for
    // again: the window is at the size the program asked for last once the
    // event loop has run as long as that takes. Where it asked for none, or
    // someone else has sized the window since, there is nothing to wait for.
    void waitForRequestedSize() const
    {
        const auto atRequestedSize = [this] {
            const QSize requested = top->newestRequestedSize();
            return !requested.isValid() || top->size() == requested;
        };
        if (!QTest::qWaitFor(atRequestedSize, 10000)) {
            const QSize requested = top->newestRequestedSize();
            ADD_FAILURE() << "the window stayed " << top->width() << "x" << top->height()
                          << ", not the " << requested.width() << "x" << requested.height()
                          << " the program asked for last";
        }
    }

    // The size a layout gives a widget that it does not stretch.
    static QSize naturalSize(const QWidget* widget)
    {
        return widget->sizeHint()
            .expandedTo(widget->minimumSize())
            .boundedTo(widget->maximumSize());
    }

    // The window's natural size as the layout defines it: the widest widget
    // with its left and right margins, and the sum of every widget's height
    // with its top and bottom margins (label 0, buttons 5 px, fields 60 px
    // beside and none above or below).
    QSize naturalWindowSize() const
    {
        QSize natural(0, 0);
        for (const QWidget* widget : column()) {
            const int margin = qobject_cast<const QPushButton*>(widget) ? 5 : 0;
            const int side = qobject_cast<const QLineEdit*>(widget) ? 60 : margin;
            const QSize size = naturalSize(widget);
            natural.setWidth(std::max(natural.width(), size.width() + 2 * side));
            natural.setHeight(natural.height() + size.height() + 2 * margin);
        }
        return natural;
    }

    // The scroll bar inside the window, in the right margin of `field`, which
    // it leaves whole and where it was.
    void expectScrollBarInTheRightMargin(const QLineEdit* field) const
    {
        const QRect bar = place(visibleScrollBar());
        EXPECT_GT(bar.left(), place(field).right());
        EXPECT_LE(bar.right(), place(field).right() + 60);
        EXPECT_TRUE(top->rect().contains(bar));
        // The fields' pane as wide as what the bar leaves, once laid out with
        // the narrower margin: nothing scrolls sideways.
        const QScrollBar* sideways = top->findChild<QScrollArea*>()->horizontalScrollBar();
        (void)QTest::qWaitFor([sideways] { return sideways->maximum() == 0; });
        EXPECT_EQ(sideways->maximum(), 0);
        EXPECT_EQ(field->visibleRegion(), QRegion(field->rect()))
            << field->accessibleName().toStdString();
    }

    // Horizontal centring within one pixel, the rounding of an odd margin.
    void expectCentred(const QWidget* widget) const
    {
        const int left = place(widget).x();
        const int right = top->width() - place(widget).x() - widget->width();
        EXPECT_LE(std::abs(left - right), 1) << widget->metaObject()->className();
    }

    std::unique_ptr<MainWindow> top = std::make_unique<MainWindow>();
};
