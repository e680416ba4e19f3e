#include "freed_blocks.h"
#include "window_fixture.h"

#include <QAccessible>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// How much of a password freed memory may not hold: its first characters in
// order, each a byte of its own (Latin-1 or UTF-8, one byte a character in
// this pool) or the low byte of a UTF-16 unit, one every 1 to 64 bytes, as a
// copy, an array of undo entries or of shaped glyphs spreads them.
constexpr std::size_t heldCharacters = 4;

// Qt 6.8's QLineEdit::paintEvent copies the field's text at every paint
// and frees the copy unwiped (a backtrace of the free shows it, in the
// 40-byte block of a QString of the ten characters): the toolkit's own,
// not the program's to wipe. Only that copy is passed over, the rest of its
// block still counts. Qt 6.4 makes none.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
constexpr bool paintCopiesTheText = true;
#else
constexpr bool paintCopiesTheText = false;
#endif

// A block with a QString's copy of `text`, at its place after the block's
// header, cleared.
std::string withoutStringOf(std::string_view block, const QString& text)
{
    constexpr std::size_t header = sizeof(QArrayData);
    const std::string_view units(reinterpret_cast<const char*>(text.utf16()),
                                 static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    std::string rest(block);
    if (block.substr(header, units.size()) == units)
        rest.replace(header, units.size(), units.size(), '\0');
    return rest;
}

// The name of the first field whose password a block freed during the
// watch holds, or nothing.
std::string passwordFreed(const QList<QLineEdit*>& fields, bool byPainting)
{
    const std::vector<std::string_view> blocks = freedBlocks();
    for (const QLineEdit* field : fields) {
        const QByteArray password = field->text().toLatin1();
        const std::string_view characters(password.constData(), password.size());
        for (const std::string_view block : blocks) {
            if (byPainting && paintCopiesTheText
                    ? holdsSpread(withoutStringOf(block, field->text()), characters, heldCharacters)
                    : holdsSpread(block, characters, heldCharacters))
                return field->accessibleName().toStdString();
        }
    }
    return {};
}

class PressesWatched : public Window {
  protected:
    // Ten presses of "New Password" with the mouse, each watched, then the
    // event loop as it lays out and draws the window, then `afterEach`:
    // which of them freed a block that held a password, or nothing.
    std::string tenPresses(const std::function<void()>& afterEach)
    {
        for (int count = 1; count <= 10; ++count) {
            const std::string press = "press " + std::to_string(count);
            watchFreedBlocks();
            QTest::mouseClick(button(QStringLiteral("New Password")), Qt::LeftButton);
            stopWatchingFreedBlocks();
            if (fields().size() != count)
                return press + " added no field";
            if (const std::string name = passwordFreed(fields(), false); !name.empty())
                return press + " freed " + name;
            watchFreedBlocks();
            waitForRequestedSize();
            QCoreApplication::processEvents();
            stopWatchingFreedBlocks();
            if (const std::string name = passwordFreed(fields(), true); !name.empty())
                return "drawing " + press + " freed " + name;
            if (afterEach) {
                watchFreedBlocks();
                afterEach();
                stopWatchingFreedBlocks();
                if (const std::string name = passwordFreed(fields(), false); !name.empty())
                    return "after " + press + " freed " + name;
            }
        }
        return {};
    }

    // Four characters of a password can be in freed memory by chance: a
    // watch's blocks hold 500 to 1,400 distinct runs of four pool
    // characters at some stride, and each field's first four characters
    // are one of 72*71*70*69 = 24.7 million. Summed over the checks of a
    // window of ten presses (every field against every later watch), the
    // chance that one matches was measured at 1.6e-3 to 2.2e-3. A leak is a
    // fault of the code and shows in every window; three windows, with
    // passwords of their own, all finding one by chance has a probability
    // below 3e-8.
    std::string leakInEveryWindow(const std::function<void()>& afterEach = {})
    {
        std::string first;
        for (int window = 1; window <= 3; ++window) {
            if (window > 1) {
                top = std::make_unique<MainWindow>();
                SetUp();
            }
            const std::string found = tenPresses(afterEach);
            if (found.empty())
                return {};
            if (first.empty())
                first = found;
        }
        return first;
    }
};

// What carried a password to its field is wiped before it is freed, and the
// field records no edit for it (an undo history grows, and frees its old
// entries, one a character).
TEST_F(PressesWatched, NoBlockFreedHoldsAPassword)
{
    EXPECT_EQ(leakInEveryWindow(), "");
}

// A screen reader reviewing the window after each press: through the
// accessibility tree, it reads the name, the value and the whole text of
// every field. The offscreen platform has no accessibility bridge, and Qt
// hands a bridge no events until a screen reader has made it active, which
// no public call can do; the reading stands in for the reader here. Run on
// X with Orca listening (Qt 6.4), this test finds one block of Qt's bridge's
// own at each press, and only there: the UTF-8 copy of the new password
// (a QByteArray) that QtDBus frees unwiped once it has sent the field's
// text-inserted event to the reader (a backtrace of the free shows
// QWidgetLineControl::internalSetText's event reaching libQt6DBus). The
// reader is told the text; Qt's copy of it is not the program's to wipe.
int readByAScreenReader(const QList<QLineEdit*>& fields)
{
    int read = 0;
    for (QLineEdit* field : fields) {
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(field);
        QAccessibleTextInterface* text = object ? object->textInterface() : nullptr;
        if (!text)
            continue;
        // Each as Qt hands it over, with no copy of the reader's own.
        const QString name = object->text(QAccessible::Name);
        const QString value = object->text(QAccessible::Value);
        const QString whole = text->text(0, text->characterCount());
        read += !name.isEmpty() && value == field->text() && whole == field->text();
    }
    return read;
}

TEST_F(PressesWatched, NoBlockFreedHoldsAPasswordWithAScreenReader)
{
    int read = 0;
    EXPECT_EQ(leakInEveryWindow([&] { read += readByAScreenReader(fields()); }), "");
    EXPECT_GE(read, 55) << "the reader did not read every field";
}

// The watch sees what the event loop frees, and the search finds a text in
// every shape it looks for, in one block.
TEST_F(Window, FreedBlocksAreWatchedAndSearched)
{
    const QString text = QStringLiteral("a text Qt frees");
    watchFreedBlocks();
    QString copy = text;
    copy.detach();
    copy = QString();
    stopWatchingFreedBlocks();
    bool found = false;
    for (const std::string_view block : freedBlocks())
        found = found || holdsSpread(block, "a text", 6);
    EXPECT_TRUE(found) << "a QString Qt freed";

    struct Shape {
        const char* name;
        std::string block;
        bool held;
    };
    const auto spread = [](std::string_view characters, std::size_t stride) {
        std::string block(characters.size() * stride + 3, '\0');
        for (std::size_t i = 0; i < characters.size(); ++i)
            block[3 + i * stride] = characters[i];
        return block;
    };
    const Shape shapes[] = {
        {"whole, as Latin-1 or UTF-8", "xx(aB3]yy", true},
        {"whole, as UTF-16", spread("aB3]", 2), true},
        {"one an undo entry", spread("aB3]", 16), true},
        {"64 bytes apart", spread("aB3]", 64), true},
        {"65 bytes apart", spread("aB3]", 65), false},
        {"three of four", spread("aB3", 16), false},
        {"out of order", spread("a3B]", 16), false},
        {"cut at the block's end", spread("aB3]", 16).substr(0, 3 + 3 * 16), false},
    };
    for (const Shape& shape : shapes)
        EXPECT_EQ(holdsSpread(shape.block, "aB3]zz", 4), shape.held) << shape.name;

    // Qt's paint copy is passed over only where a QString keeps its text.
    const QString paintedText = QStringLiteral("aB3]zz");
    const std::string units(reinterpret_cast<const char*>(paintedText.utf16()),
                            paintedText.size() * sizeof(char16_t));
    const std::string header(sizeof(QArrayData), '\0');
    EXPECT_FALSE(holdsSpread(withoutStringOf(header + units, paintedText), "aB3]", 4));
    EXPECT_TRUE(holdsSpread(withoutStringOf(header + "xx" + units, paintedText), "aB3]", 4));
    EXPECT_TRUE(holdsSpread(withoutStringOf(header + units + units, paintedText), "aB3]", 4));
}

} // namespace
