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

// Qt's own copies of a field's text, freed unwiped: not the program's to
// wipe. Each is passed over only where it stands, in its block after the
// header of a QString (UTF-16) or a QByteArray (UTF-8); the rest of its
// block still counts.
//
// Qt 6.8's QLineEdit::paintEvent copies the field's text at every paint
// (a backtrace of the free shows it, in the 40-byte block of a QString of
// the ten characters). Qt 6.4 makes none.
QByteArray paintCopy(const QString& text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return QByteArray(reinterpret_cast<const char*>(text.utf16()),
                      text.size() * qsizetype{sizeof(char16_t)});
#else
    (void)text;
    return {};
#endif
}

// With Qt's accessibility bridge on and a screen reader listening, each
// press frees one block of the bridge's own, and only there: the UTF-8
// copy of the new password (a QByteArray of capacity 30, three bytes a
// character, in a 56-byte block) that QtDBus makes to send the field's
// text-inserted event to the reader. A backtrace of the free, Qt 6.4 on X
// with Orca and with tests/harness/text_listener.py: free from libQt6DBus,
// called from libQt6Gui's bridge, called from
// QWidgetLineControl::internalSetText as the field's text is set. The
// reader is told the text; the copy that tells it is Qt's.
QByteArray bridgeCopy(const QString& text)
{
    return QAccessible::isActive() ? text.toUtf8() : QByteArray();
}

QByteArray noCopy(const QString&)
{
    return {};
}

using QtCopy = QByteArray (*)(const QString&);

// A block with Qt's copy `copy`, at its place after the block's header,
// cleared.
std::string withoutCopyOf(std::string_view block, const QByteArray& copy)
{
    constexpr std::size_t header = sizeof(QArrayData);
    const std::string_view bytes(copy.constData(), static_cast<std::size_t>(copy.size()));
    std::string rest(block);
    if (!bytes.empty() && block.substr(header, bytes.size()) == bytes)
        rest.replace(header, bytes.size(), bytes.size(), '\0');
    return rest;
}

// The name of the first field whose password a block freed during the
// watch holds, with Qt's `copy` of it passed over, or nothing.
std::string passwordFreed(const QList<QLineEdit*>& fields, QtCopy copy)
{
    const std::vector<std::string_view> blocks = freedBlocks();
    for (const QLineEdit* field : fields) {
        const QByteArray password = field->text().toLatin1();
        const std::string_view characters(password.constData(), password.size());
        const QByteArray qtCopy = copy(field->text());
        for (const std::string_view block : blocks) {
            if (holdsSpread(withoutCopyOf(block, qtCopy), characters, heldCharacters))
                return field->accessibleName().toStdString();
        }
    }
    return {};
}

class PressesWatched : public Window {
  protected:
    // On a real display server the presses are watched with Qt's
    // accessibility bridge on, as a screen reader has it.
    void SetUp() override
    {
        Window::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            ASSERT_TRUE(QTest::qWaitFor(&QAccessible::isActive, 20000))
                << "Qt's accessibility bridge did not come on, on "
                << QGuiApplication::platformName().toStdString();
        }
    }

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
            if (const std::string name = passwordFreed(fields(), bridgeCopy); !name.empty())
                return press + " freed " + name;
            watchFreedBlocks();
            waitForRequestedSize();
            QCoreApplication::processEvents();
            stopWatchingFreedBlocks();
            if (const std::string name = passwordFreed(fields(), paintCopy); !name.empty())
                return "drawing " + press + " freed " + name;
            if (afterEach) {
                watchFreedBlocks();
                afterEach();
                stopWatchingFreedBlocks();
                if (const std::string name = passwordFreed(fields(), noCopy); !name.empty())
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
                top = buildMainWindow();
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
// no public call can do; the reading stands in for the reader there. On X,
// with the bridge on and tests/harness/text_listener.py hearing each
// press's text as Orca does, the bridge's own copy is named at bridgeCopy.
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

    // Qt's copy is passed over only where its QString (UTF-16) or QByteArray
    // (UTF-8) keeps it.
    const QString copiedText = QStringLiteral("aB3]zz");
    const QByteArray copies[] = {QByteArray(reinterpret_cast<const char*>(copiedText.utf16()),
                                            copiedText.size() * qsizetype{sizeof(char16_t)}),
                                 copiedText.toUtf8()};
    const std::string header(sizeof(QArrayData), '\0');
    for (const QByteArray& copy : copies) {
        const std::string bytes = copy.toStdString();
        EXPECT_FALSE(holdsSpread(withoutCopyOf(header + bytes, copy), "aB3]", 4));
        EXPECT_TRUE(holdsSpread(withoutCopyOf(header + "xx" + bytes, copy), "aB3]", 4));
        EXPECT_TRUE(holdsSpread(withoutCopyOf(header + bytes + bytes, copy), "aB3]", 4));
    }
}

} // namespace
