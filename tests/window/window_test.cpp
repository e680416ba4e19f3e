#include "case_names.h"
#include "failing_random_source.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QFont>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

#include <functional>

namespace {

TEST_F(Window, StartsWithLabelAndTwoButtonsOnly)
{
    EXPECT_EQ(top->windowTitle(), QStringLiteral("Password Generator"));
    const QList<QWidget*> widgets = column();
    ASSERT_EQ(widgets.size(), 3);

    const auto* label = qobject_cast<QLabel*>(widgets[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(),
              QString::fromUtf8("Click button,\xC2\xB4\nselect with cursor,\nUse CTRL-C to copy"));
    EXPECT_EQ(label->text().section(u'\n', 0, 0).size(), 14);
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    const auto* newPassword = qobject_cast<QPushButton*>(widgets[1]);
    const auto* exit = qobject_cast<QPushButton*>(widgets[2]);
    ASSERT_TRUE(newPassword && exit);
    EXPECT_EQ(newPassword->text(), QStringLiteral("New Password"));
    EXPECT_EQ(exit->text(), QStringLiteral("Exit"));

    // One column with no spacing, 5 px around each button, at natural sizes.
    EXPECT_EQ(place(label).y(), 0);
    EXPECT_EQ(place(newPassword).y(), label->height() + 5);
    EXPECT_EQ(place(exit).y() + exit->height() + 5, top->height());
    for (const QWidget* widget : widgets) {
        EXPECT_EQ(widget->size(), naturalSize(widget)) << widget->metaObject()->className();
        expectCentred(widget);
    }
    EXPECT_EQ(top->size(), naturalWindowSize());
    EXPECT_EQ(top->width(),
              std::max({label->width(), newPassword->width() + 10, exit->width() + 10}));
}

TEST_F(Window, FirstPressAddsOnePasswordFieldAboveExit)
{
    const QSize before = top->size();
    press(QStringLiteral("New Password"));

    const QList<QWidget*> widgets = column();
    ASSERT_EQ(widgets.size(), 4);
    auto* field = qobject_cast<QLineEdit*>(widgets[2]);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(widgets[3], button(QStringLiteral("Exit")));
    EXPECT_TRUE(isPassword(field->text()));

    // Directly below "New Password" and directly above "Exit", no margin.
    EXPECT_EQ(place(field).y(), place(widgets[1]).bottom() + 1 + 5);
    EXPECT_EQ(place(widgets[3]).y(), place(field).bottom() + 1 + 5);
    EXPECT_EQ(field->height(), field->sizeHint().height());
    expectCentred(field);
    EXPECT_GE(place(field).x(), 60);

    EXPECT_EQ(top->size(), naturalWindowSize());
    EXPECT_GE(top->width(), field->width() + 120);
    EXPECT_EQ(top->height(), before.height() + field->height());

    EXPECT_FALSE(field->isReadOnly());
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Password 1"));
}

// The application's font made monospaced while a window is built, so that
// every character is as wide as the average one the field is sized by.
class MonospacedApplicationFont {
  public:
    MonospacedApplicationFont()
    {
        // DejaVu Sans Mono, which the build needs.
        QFont monospaced(QStringLiteral("DejaVu Sans Mono"));
        monospaced.setPointSizeF(before.pointSizeF());
        QApplication::setFont(monospaced);
    }
    ~MonospacedApplicationFont()
    {
        QApplication::setFont(before);
    }

  private:
    const QFont before = QApplication::font();
};

class MonospacedWindow : private MonospacedApplicationFont, public Window {
  protected:
    // A monospaced font's underscore spans its whole advance.
    static constexpr QChar spanning = u'_';

    // How wide, in pixels of the field's own, a row of `count` underscores
    // shows in `field`, from the start: the columns with a pixel that they
    // darken by a quarter at least (a line a pixel and a half thick, at a
    // fractional scale, is grey).
    static qreal shownWidth(QLineEdit* field, int count)
    {
        field->setText(QString());
        const QImage empty = field->grab().toImage();
        field->setText(QString(count, spanning));
        field->home(false);
        const QImage text = field->grab().toImage();
        int darkened = 0;
        for (int x = 0; x < text.width(); ++x) {
            bool dark = false;
            for (int y = 0; y < text.height() && !dark; ++y)
                dark = qGray(empty.pixel(x, y)) - qGray(text.pixel(x, y)) > 64;
            darkened += dark;
        }
        return darkened / text.devicePixelRatio();
    }
};

// The field holds 20 characters: with a monospaced font, it shows 20 whole
// and cuts a 21st, as Qt draws them.
TEST_F(MonospacedWindow, FieldShowsTwentyCharacters)
{
    if (QSysInfo::productType() == QStringLiteral("windows"))
        GTEST_SKIP() << "under Wine, where the Windows build is tested, no monospaced font has "
                        "characters as wide as its average (Wine 8's Courier New has an average "
                        "wider than its characters; under Wine 10 with Qt 6.8 DejaVu Sans Mono "
                        "came with an average of 6.61 px and characters of 6.98); the code that "
                        "sizes the field is the same as on Linux, where it is measured";
    press(QStringLiteral("New Password"));
    QLineEdit* field = fields().first();
    const QFontMetricsF metrics(field->font(), field);
    const qreal character = metrics.horizontalAdvance(spanning);
    ASSERT_NEAR(character, metrics.averageCharWidth(), 0.05)
        << qPrintable(field->font().family()) << " is not monospaced";
    // Each character's share of what is shown, within the pixel it may be
    // rounded by; a glyph's soft edges, which reach past its advance, count
    // once in each.
    EXPECT_NEAR(shownWidth(field, 20) - shownWidth(field, 19), character, 1) << "the 20th is cut";
    EXPECT_LT(shownWidth(field, 21) - shownWidth(field, 20), character - 1) << "a 21st fits whole";
}

TEST_F(Window, LaterPressesStackFieldsAndLeaveEarlierOnesAlone)
{
    press(QStringLiteral("New Password"));
    QLineEdit* first = fields().at(0);
    const QString firstPassword = first->text();
    QTest::keyClicks(first, QStringLiteral("xyz"));
    press(QStringLiteral("New Password"));
    QLineEdit* second = fields().at(1);
    QTest::keyClick(second, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(second, Qt::Key_Delete);

    // A click on "New Password" takes the focus, and with it the selection,
    // from a field; the handler itself leaves both where they are.
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
    first->setFocus();
    first->setSelection(2, 4);
    const int heightBefore = top->height();
    top->myButton();
    QCoreApplication::processEvents();
    waitForRequestedSize();
    const QList<QLineEdit*> all = fields();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1], second);
    EXPECT_EQ(first->text(), firstPassword + QStringLiteral("xyz"));
    EXPECT_EQ(first->selectionStart(), 2);
    EXPECT_EQ(first->selectedText().size(), 4);
    EXPECT_TRUE(second->text().isEmpty());
    EXPECT_TRUE(isPassword(all[2]->text()));
    EXPECT_NE(all[2]->text(), firstPassword);

    // The newest field sits directly above "Exit"; each field adds its height.
    EXPECT_EQ(place(all[1]).bottom() + 1, place(all[2]).y());
    EXPECT_EQ(place(button(QStringLiteral("Exit"))).y(), place(all[2]).bottom() + 1 + 5);
    EXPECT_EQ(top->height(), heightBefore + all[2]->height());
    EXPECT_EQ(top->size(), naturalWindowSize());
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->accessibleName(), QStringLiteral("Password %1").arg(i + 1));
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(all[2]->hasFocus());
    EXPECT_FALSE(all[2]->hasSelectedText());
}

// Ctrl+Z undoes what the user did in a field, never the program's password.
struct UndoCase {
    const char* name;
    std::function<void(QLineEdit*)> edit; // what the user does before the undo
    bool edits;                           // whether that changes the text
    int undos;
};
const UndoCase undoCases[] = {
    {"nothing typed", [](QLineEdit*) {}, false, 1},
    {"typed at the end", [](QLineEdit* field) { QTest::keyClicks(field, QStringLiteral("xyz")); },
     true, 1},
    {"cleared",
     [](QLineEdit* field) {
         QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(field, Qt::Key_Delete);
     },
     true, 1},
    {"typed, then undone more often than typed",
     [](QLineEdit* field) { QTest::keyClicks(field, QStringLiteral("xyz")); }, true, 3},
};

class WindowUndo : public Window, public testing::WithParamInterface<UndoCase> {};

TEST_P(WindowUndo, CtrlZLeavesThePassword)
{
    press(QStringLiteral("New Password"));
    press(QStringLiteral("New Password"));
    QLineEdit* field = fields().last();
    const QString password = field->text();
    const QString other = fields().first()->text();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
    field->setFocus();
    field->end(false);
    GetParam().edit(field);
    EXPECT_EQ(field->text() != password, GetParam().edits) << "what the user did";
    EXPECT_EQ(field->isUndoAvailable(), GetParam().edits) << "what there is to undo";
    for (int i = 0; i < GetParam().undos; ++i)
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(field->text() == password) << "the field lost its password";
    EXPECT_FALSE(field->isUndoAvailable());
    EXPECT_TRUE(fields().first()->text() == other) << "the other field changed";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowUndo, testing::ValuesIn(undoCases), byRowName);

TEST_F(Window, HandResizedWindowKeepsItsSizeAndOpensRoomAboveExit)
{
    for (int i = 0; i < 2; ++i)
        press(QStringLiteral("New Password"));
    const QRect newest = place(fields().last());
    const QSize handSize(top->width() + 200, top->height() + 150);
    top->resize(handSize);
    QCoreApplication::processEvents();

    QPushButton* exit = button(QStringLiteral("Exit"));
    EXPECT_EQ(place(exit).bottom() + 1 + 5, top->height());
    EXPECT_EQ(place(fields().last()).y(), newest.y());
    EXPECT_EQ(place(exit).y() - (place(fields().last()).bottom() + 1), 5 + 150);
    for (const QWidget* widget : column()) {
        EXPECT_EQ(widget->size(), naturalSize(widget)) << widget->metaObject()->className();
        expectCentred(widget);
    }

    // The window stays as the user made it; the new field takes some of the
    // room above "Exit".
    press(QStringLiteral("New Password"));
    EXPECT_EQ(top->size(), handSize);
    EXPECT_EQ(place(fields().last()).y(), newest.bottom() + 1);
    EXPECT_EQ(place(exit).bottom() + 1 + 5, top->height());
    EXPECT_EQ(visibleScrollBar(), nullptr);
}

// Each press after someone else sized the window shows its field whole,
// inside the field area and above "Exit": the window grows to its natural
// height where it is shorter, and keeps any width or height it was given
// beyond that. The untouched window is the control.
struct SizedBefore {
    const char* name;
    int pressesBefore;
    std::function<void(QWidget*, int fieldHeight)> resize;
};
const SizedBefore sizedBefore[] = {
    {"untouched", 0, [](QWidget*, int) {}},
    {"widened by 4 px", 0, [](QWidget* w, int) { w->resize(w->width() + 4, w->height()); }},
    // As a user does it, each step once the window system has shown the
    // last.
    {"maximised and restored", 0,
     [](QWidget* w, int) {
         const QSize normal = w->size();
         w->showMaximized();
         (void)QTest::qWaitFor([w, normal] { return w->isMaximized() && w->size() != normal; });
         w->showNormal();
         (void)QTest::qWaitFor([w, normal] { return !w->isMaximized() && w->size() == normal; });
     }},
    {"made shorter by hand after five fields", 5,
     [](QWidget* w, int fieldHeight) { w->resize(w->width(), w->height() - 3 * fieldHeight); }},
};

class WindowSizedBefore : public Window, public testing::WithParamInterface<SizedBefore> {};

TEST_P(WindowSizedBefore, EachPressShowsItsField)
{
    for (int i = 0; i < GetParam().pressesBefore; ++i)
        press(QStringLiteral("New Password"));
    GetParam().resize(top.get(), fields().isEmpty() ? 0 : fields().first()->height());
    QCoreApplication::processEvents();
    const int givenWidth = top->width();
    QPushButton* exit = button(QStringLiteral("Exit"));
    for (int i = 0; i < 3; ++i) {
        press(QStringLiteral("New Password"));
        QLineEdit* newest = fields().last();
        // A window system may answer the resize a press asks for later, as
        // Wine does.
        (void)QTest::qWaitFor(
            [newest] { return newest->visibleRegion() == QRegion(newest->rect()); });
        ASSERT_EQ(newest->visibleRegion(), QRegion(newest->rect()))
            << "field " << fields().size() << " is not in view";
        ASSERT_LE(place(newest).bottom() + 1, place(exit).y());
    }
    // Wine may set an older size for a moment after its answer; the scroll
    // bar that size brings goes once the event loop has run again.
    (void)QTest::qWaitFor(
        [this] { return top->height() == naturalWindowSize().height() && !visibleScrollBar(); });
    EXPECT_EQ(top->height(), naturalWindowSize().height());
    EXPECT_EQ(top->width(), std::max(givenWidth, naturalWindowSize().width()));
    EXPECT_EQ(place(exit).bottom() + 1 + 5, top->height());
    EXPECT_EQ(visibleScrollBar(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSizedBefore, testing::ValuesIn(sizedBefore), byRowName);

// A tiling window manager answers a press's resize with its tile again,
// shorter than the column: the fields scroll between "New Password" and
// "Exit", the newest in view, and "Exit" stays at the bottom edge.
TEST_F(Window, TileShorterThanTheColumnScrollsTheFields)
{
    for (int i = 0; i < 10; ++i)
        press(QStringLiteral("New Password"));
    const int fieldHeight = fields().first()->height();
    const QSize tile(top->width() + 300, naturalWindowSize().height() - 7 * fieldHeight);
    top->resize(tile);
    QCoreApplication::processEvents();
    click(QStringLiteral("New Password"));
    top->resize(tile);
    QCoreApplication::processEvents();

    EXPECT_EQ(top->size(), tile);
    QPushButton* exit = button(QStringLiteral("Exit"));
    EXPECT_EQ(place(exit).bottom() + 1 + 5, top->height());
    EXPECT_EQ(exit->visibleRegion(), QRegion(exit->rect()));
    QLineEdit* newest = fields().last();
    EXPECT_EQ(newest->accessibleName(), QStringLiteral("Password 11"));
    EXPECT_EQ(newest->visibleRegion(), QRegion(newest->rect())) << "newest not in view";
    EXPECT_TRUE(fields().first()->visibleRegion().isEmpty());
    ASSERT_NE(visibleScrollBar(), nullptr);
    expectScrollBarInTheRightMargin(newest);
    for (const QWidget* widget : column())
        expectCentred(widget);
}

// A window someone else made shorter than its column: the scroll bar takes
// its room from the fields' right margin, so the window keeps its width and
// its minimum size, and the program asks for no size of its own. (A scroll
// bar that widened the window would make the program answer a size it was
// given with another, which sway 1.10 answers in turn, back and forth.)
TEST_F(Window, ScrollBarInAWindowMadeShorterTakesNoWidth)
{
    for (int i = 0; i < 5; ++i)
        press(QStringLiteral("New Password"));
    const QSize minimum = top->minimumSize();
    const int fieldHeight = fields().first()->height();
    const QSize given(top->width(), top->height() - 3 * fieldHeight);
    top->resize(given);
    (void)QTest::qWaitFor([this] { return visibleScrollBar() != nullptr; });

    ASSERT_NE(visibleScrollBar(), nullptr);
    EXPECT_EQ(top->size(), given);
    EXPECT_EQ(top->minimumSize(), minimum);
    EXPECT_FALSE(top->newestRequestedSize().isValid()) << "the program asked for a size";
    EXPECT_EQ(naturalWindowSize().width(), given.width());
    expectScrollBarInTheRightMargin(fields().last());
    for (const QWidget* widget : column())
        expectCentred(widget);

    // Made tall enough again, the bar goes and gives the margin back.
    top->resize(given + QSize(0, 3 * fieldHeight));
    QCoreApplication::processEvents();
    (void)QTest::qWaitFor([this] { return visibleScrollBar() == nullptr; });
    EXPECT_EQ(visibleScrollBar(), nullptr);
    EXPECT_EQ(top->minimumSize(), minimum);
    for (QLineEdit* field : fields())
        EXPECT_EQ(field->visibleRegion(), QRegion(field->rect()))
            << field->accessibleName().toStdString();
}

// A tile, or a window snapped to half the screen, spans the screen's width
// or height less a compositor's borders: it keeps its size, as a Wayland
// compositor would cut off a window grown past its tile, and its fields
// scroll, the newest in view. The tiles have room for two fields, and are
// as wide as the window with a field at least, as a window is at any
// scale and font.
struct Measures {
    QRect available;
    int frameHeight; // what the window system's frame adds
    int emptyHeight; // the window without fields
    int fieldHeight = 0;
    int narrowest = 0; // the window with a field, which holds its scroll bar
};
struct Tile {
    const char* name;
    std::function<QSize(const Measures&)> size;
};
const Tile tiles[] = {
    {"the upper of two tiles",
     [](const Measures& m) {
         return QSize(m.available.width() - 4, m.emptyHeight + 2 * m.fieldHeight);
     }},
    {"snapped to the left half",
     [](const Measures& m) {
         return QSize(std::max(m.available.width() / 2, m.narrowest),
                      m.available.height() - m.frameHeight);
     }},
};

class WindowSpanningTheScreen : public Window, public testing::WithParamInterface<Tile> {
  protected:
    // Measured on a window of its own, with one field.
    Measures measures()
    {
        Measures m{.available = top->screen()->availableGeometry(),
                   .frameHeight = top->frameGeometry().height() - top->height(),
                   .emptyHeight = top->height()};
        press(QStringLiteral("New Password"));
        m.fieldHeight = fields().first()->height();
        m.narrowest = top->width();
        top = std::make_unique<MainWindow>();
        SetUp();
        return m;
    }
};

TEST_P(WindowSpanningTheScreen, KeepsItsSizeAndScrolls)
{
    const QSize size = GetParam().size(measures());
    top->resize(size);
    QCoreApplication::processEvents();
    int presses = 0;
    while (!visibleScrollBar()) {
        ASSERT_LT(presses++, 1000) << "the fields never filled the window";
        press(QStringLiteral("New Password"));
        ASSERT_EQ(top->size(), size) << presses << " fields";
        QLineEdit* newest = fields().last();
        ASSERT_EQ(newest->visibleRegion(), QRegion(newest->rect())) << presses << " fields";
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSpanningTheScreen, testing::ValuesIn(tiles), byRowName);

// A maximised window stays so; its fields scroll once they fill it, the
// newest in view.
TEST_F(Window, MaximisedWindowStaysMaximisedAndScrolls)
{
    top->showMaximized();
    QCoreApplication::processEvents();
    const QSize maximised = top->size();
    int presses = 0;
    while (!visibleScrollBar()) {
        ASSERT_LT(presses++, 1000) << "the fields never filled the window";
        press(QStringLiteral("New Password"));
        ASSERT_EQ(top->size(), maximised);
        QLineEdit* newest = fields().last();
        ASSERT_EQ(newest->visibleRegion(), QRegion(newest->rect())) << presses << " fields";
    }
    EXPECT_TRUE(top->isMaximized());
}

// Shorter still, the field area gives way, down to nothing, before the
// label or a button is cut.
TEST_F(Window, ShortWindowGivesWayInTheFieldsFirst)
{
    for (int i = 0; i < 3; ++i)
        press(QStringLiteral("New Password"));
    top->resize(top->width(), 1);
    QCoreApplication::processEvents();

    const int rest = top->height();
    EXPECT_EQ(rest, top->minimumSizeHint().height());
    for (const QWidget* widget : column()) {
        if (!qobject_cast<const QLineEdit*>(widget)) {
            EXPECT_EQ(widget->visibleRegion(), QRegion(widget->rect()))
                << widget->metaObject()->className();
        }
    }
    QPushButton* exit = button(QStringLiteral("Exit"));
    EXPECT_EQ(place(exit).y(), place(button(QStringLiteral("New Password"))).bottom() + 1 + 10);
    for (QLineEdit* field : fields())
        EXPECT_TRUE(field->visibleRegion().isEmpty());
}

// Presses that come faster than the window system answers never count as
// someone else sizing the window: it keeps taking its natural size.
TEST_F(Window, RapidPressesKeepTheNaturalSize)
{
    for (int i = 0; i < 8; ++i) // fits the screen at every scale tested
        top->myButton();
    QCoreApplication::processEvents();
    waitForRequestedSize();
    EXPECT_EQ(top->size(), naturalWindowSize());
    press(QStringLiteral("New Password"));
    EXPECT_EQ(top->size(), naturalWindowSize());
}

// A window system that sizes in steps rounds a request down to one (X at
// 150 %): answered a pixel short of its natural height, the window asks for
// a pixel more, and goes on asking for it, so that no field scrolls by a
// pixel.
TEST_F(Window, AnswerAPixelShortMakesTheWindowAskForAPixelMore)
{
    press(QStringLiteral("New Password"));
    ASSERT_EQ(top->size(), naturalWindowSize());
    top->resize(naturalWindowSize() - QSize(0, 1)); // the window system's answer
    QCoreApplication::processEvents();
    waitForRequestedSize();
    EXPECT_EQ(top->size(), naturalWindowSize() + QSize(0, 1));
    press(QStringLiteral("New Password"));
    EXPECT_EQ(top->size(), naturalWindowSize() + QSize(0, 1));
    EXPECT_EQ(visibleScrollBar(), nullptr);
}

// Where the window can move, one that grows past the bottom of the screen
// moves up, so that "Exit" stays on it.
TEST_F(Window, WindowNearTheBottomMovesUpAsItGrows)
{
    const QRect available = top->screen()->availableGeometry();
    top->move(available.left() + 10, available.bottom() - top->frameGeometry().height() - 20);
    QCoreApplication::processEvents();
    for (int i = 0; i < 10; ++i) {
        press(QStringLiteral("New Password"));
        ASSERT_TRUE(available.contains(top->frameGeometry())) << i + 1 << " fields";
    }
    EXPECT_EQ(top->size(), naturalWindowSize());
    EXPECT_LT(top->frameGeometry().top(), available.bottom() - 200);
}

TEST_F(Window, TabGoesDownTheColumn)
{
    for (int i = 0; i < 3; ++i)
        press(QStringLiteral("New Password"));
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
    button(QStringLiteral("New Password"))->setFocus();

    const QList<QLineEdit*> all = fields();
    const QList<QWidget*> expected = {all[0], all[1], all[2], button(QStringLiteral("Exit")),
                                      button(QStringLiteral("New Password"))};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

TEST_F(Window, ExitEndsTheEventLoopWithSuccess)
{
    press(QStringLiteral("New Password"));
    QTimer::singleShot(0, [this] { click(QStringLiteral("Exit")); });
    EXPECT_EQ(runEventLoopGuarded(), 0);
}

TEST_F(Window, ClosingTheWindowEndsTheEventLoopWithSuccess)
{
    press(QStringLiteral("New Password"));
    QTimer::singleShot(0, [this] { top->close(); });
    EXPECT_EQ(runEventLoopGuarded(), 0);
}

TEST_F(Window, ColumnTallerThanTheScreenScrollsBesideTheFields)
{
    const QRect available = top->screen()->availableGeometry();
    int presses = 0;
    for (bool outgrown = false; !outgrown; ++presses) {
        ASSERT_LT(presses, 1000) << "the column never outgrew the screen";
        const int naturalBefore = naturalWindowSize().height();
        press(QStringLiteral("New Password"));
        ASSERT_EQ(top->size(), top->newestRequestedSize()) << "press " << presses + 1;
        outgrown = top->height() < naturalWindowSize().height();
        if (!outgrown) {
            ASSERT_EQ(top->size(), naturalWindowSize());
            ASSERT_EQ(top->height(), naturalBefore + fields().last()->height());
        }
        ASSERT_TRUE(available.contains(top->frameGeometry())) << presses + 1 << " fields";
    }
    (void)QTest::qWaitFor([this] { return visibleScrollBar() != nullptr; });
    ASSERT_NE(visibleScrollBar(), nullptr);
    const int fullHeight = top->height();
    for (int i = 0; i < 20; ++i)
        press(QStringLiteral("New Password"));
    ASSERT_EQ(top->size(), top->newestRequestedSize());

    EXPECT_EQ(top->height(), fullHeight);
    EXPECT_TRUE(available.contains(top->frameGeometry()));
    QPushButton* exit = button(QStringLiteral("Exit"));
    EXPECT_EQ(place(exit).bottom() + 1 + 5, top->height());
    EXPECT_EQ(exit->visibleRegion(), QRegion(exit->rect()));

    const QList<QLineEdit*> all = fields();
    ASSERT_EQ(all.size(), presses + 20);
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->accessibleName(), QStringLiteral("Password %1").arg(i + 1));
        EXPECT_TRUE(isPassword(all[i]->text()));
    }
    EXPECT_EQ(all.last()->visibleRegion(), QRegion(all.last()->rect())) << "newest not in view";
    EXPECT_TRUE(all.first()->visibleRegion().isEmpty());
    expectScrollBarInTheRightMargin(all.last());

    // A field scrolled out of view still copies its own selection.
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
    all.first()->setFocus();
    QTest::keyClick(all.first(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(all.first(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), all.first()->text());
    EXPECT_TRUE(isPassword(QApplication::clipboard()->text()));
}

// The user scrolls back up to the first field; the next press brings the
// new one into view all the same.
TEST_F(Window, PressInAColumnScrolledBackToTheTopShowsTheNewField)
{
    int presses = 0;
    while (!visibleScrollBar()) {
        ASSERT_LT(presses++, 1000) << "the column never outgrew the screen";
        press(QStringLiteral("New Password"));
    }
    visibleScrollBar()->setValue(visibleScrollBar()->minimum());
    QCoreApplication::processEvents();
    ASSERT_EQ(fields().first()->visibleRegion(), QRegion(fields().first()->rect()));

    press(QStringLiteral("New Password"));
    QLineEdit* newest = fields().last();
    EXPECT_EQ(newest->accessibleName(), QStringLiteral("Password %1").arg(presses + 1));
    EXPECT_EQ(newest->visibleRegion(), QRegion(newest->rect())) << "newest not in view";
}

TEST_F(Window, RandomSourceFailureIsShownAndAddsNoField)
{
    breakSystemRandomSource(true);
    for (int i = 0; i < 3; ++i)
        press(QStringLiteral("New Password"));
    breakSystemRandomSource(false);

    EXPECT_TRUE(fields().isEmpty());
    const QList<QMessageBox*> boxes = top->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1) << "one message, however often the button is pressed";
    QMessageBox* box = boxes.first();
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(QStringLiteral("random source failed")));
    EXPECT_TRUE(box->text().contains(QString::fromLocal8Bit(brokenSourceError().message())));

    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QCoreApplication::processEvents();
    press(QStringLiteral("New Password"));
    ASSERT_EQ(fields().size(), 1);
    EXPECT_TRUE(isPassword(fields()[0]->text()));
}

} // namespace
