#include "freed_blocks.h"
#include "window_fixture.h"

#include <QAccessible>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// How much of a password freed memory may not hold: its first characters in
// order, each a byte of its own (Latin-1 or UTF-8, one byte a character in
// this pool) or the low byte of a UTF-16 unit, one every 1 to 64 bytes, as a
// copy, an array of undo entries or of shaped glyphs spreads them.
constexpr std::size_t heldCharacters = 4;

// Qt's own copies of a field's text, freed unwiped: not the program's to
// wipe. Each is passed over only where it stands in its block, as its bytes
// from `at`; the rest of its block still counts. The test's own copies of
// a password are wiped before they are freed, built in place with no
// intermediate, or a later watch would find them in the blocks Qt reuses.
struct QtCopy {
    std::size_t at;
    std::string bytes;
    QtCopy(std::size_t at, std::size_t size) : at(at)
    {
        bytes.reserve(size);
    }
    QtCopy(QtCopy&&) = default;
    ~QtCopy()
    {
        std::fill(bytes.begin(), bytes.end(), '\0');
    }
};
// Qt's copies of the field's `text` (one byte a character, as in this pool).
using QtCopies = std::vector<QtCopy> (*)(std::string_view text);

// Qt 6.8's QLineEdit::paintEvent copies the field's text at every paint
// (a backtrace of the free shows it, in the 40-byte block of a QString of
// the ten characters, after its header). Qt 6.4 makes none.
std::vector<QtCopy> paintCopies(std::string_view text)
{
    std::vector<QtCopy> copies;
    if (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)) {
        QtCopy& utf16 = copies.emplace_back(sizeof(QArrayData), 2 * text.size());
        for (const char character : text)
            utf16.bytes.append({character, '\0'});
    }
    return copies;
}

// With Qt's accessibility bridge on and a screen reader listening, Qt
// sends the reader a text-inserted event as the field's text is set, and
// frees two copies of the text on the way, both during the press and
// nothing else (seen with Qt 6.4 on X, the first with Orca and both with
// tests/harness/text_listener.py; Qt 6.8 untried; backtraces of the frees
// run from QWidgetLineControl::internalSetText through libQt6Gui's bridge
// into libQt6DBus, the second on into libdbus's
// dbus_message_iter_append_basic):
// - at every press, the UTF-8 copy that QtDBus makes to hand the text to
//   libdbus: a QByteArray of capacity 30 (three bytes a character), in a
//   56-byte block, after its header;
// - at some presses, the event's message body as libdbus has marshalled it
//   so far (the detail "insert", the start 0, the length, the text as a
//   variant of one string), at the start of its block, when the body
//   outgrows the block as QtDBus appends the event's last argument and
//   realloc() moves it.
// The reader is told the text; the copies that tell it are Qt's.
std::vector<QtCopy> bridgeCopies(std::string_view text)
{
    std::vector<QtCopy> copies;
    if (!QAccessible::isActive())
        return copies;
    copies.reserve(2); // a move would leave the short copy's bytes behind
    copies.emplace_back(sizeof(QArrayData), text.size()).bytes.append(text);
    // D-Bus's wire format, in the machine's byte order, each value aligned
    // to its size.
    QtCopy& body = copies.emplace_back(0, 32 + text.size());
    const auto word = [&body](std::uint32_t value) {
        body.bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const auto length = static_cast<std::uint32_t>(text.size());
    word(6);
    body.bytes.append("insert\0\0", 8);
    word(0);
    word(length);
    body.bytes.append("\1s\0\0", 4);
    word(length);
    body.bytes.append(text).push_back('\0');
    return copies;
}

std::vector<QtCopy> noCopies(std::string_view)
{
    return {};
}

// Whether `block`, with each of Qt's `copies` that stands in it cleared,
// holds the first characters of `text`.
bool holdsBesideCopies(std::string_view block, std::string_view text,
                       const std::vector<QtCopy>& copies)
{
    std::string rest(block);
    for (const QtCopy& copy : copies) {
        if (block.substr(std::min(copy.at, block.size()), copy.bytes.size()) == copy.bytes)
            rest.replace(copy.at, copy.bytes.size(), copy.bytes.size(), '\0');
    }
    const bool held = holdsSpread(rest, text, heldCharacters);
    std::fill(rest.begin(), rest.end(), '\0');
    return held;
}

// The name of the first field whose password a block freed during the
// watch holds, with Qt's `copies` of it passed over, or nothing.
std::string passwordFreed(const QList<QLineEdit*>& fields, QtCopies copies)
{
    const std::vector<std::string_view> blocks = freedBlocks();
    for (const QLineEdit* field : fields) {
        QByteArray password = field->text().toLatin1();
        const std::string_view characters(password.constData(), password.size());
        const std::vector<QtCopy> qtCopies = copies(characters);
        const bool held = std::any_of(blocks.begin(), blocks.end(), [&](std::string_view block) {
            return holdsBesideCopies(block, characters, qtCopies);
        });
        password.fill('\0');
        if (held)
            return field->accessibleName().toStdString();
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
            if (const std::string name = passwordFreed(fields(), bridgeCopies); !name.empty())
                return press + " freed " + name;
            watchFreedBlocks();
            waitForRequestedSize();
            QCoreApplication::processEvents();
            stopWatchingFreedBlocks();
            if (const std::string name = passwordFreed(fields(), paintCopies); !name.empty())
                return "drawing " + press + " freed " + name;
            if (afterEach) {
                watchFreedBlocks();
                afterEach();
                stopWatchingFreedBlocks();
                if (const std::string name = passwordFreed(fields(), noCopies); !name.empty())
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
    // chance that one matches was measured at 1.6e-3 to 2.2e-3 off screen;
    // on X with the accessibility bridge on, where more and larger blocks
    // are freed (X replies, D-Bus messages, tables of numbers), at 2 in 210
    // windows, under 3e-2 at 95 % confidence. A leak is a fault of the code
    // and shows in every window; five windows, with passwords of their
    // own, all finding one by chance has a probability below 3e-8.
    std::string leakInEveryWindow(const std::function<void()>& afterEach = {})
    {
        std::string first;
        for (int window = 1; window <= 5; ++window) {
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
// no public call can do; the reading stands in for the reader there. On X,
// with the bridge on and tests/harness/text_listener.py hearing each
// press's text as Orca does, the bridge's own copies are named at bridgeCopies.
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

    // Qt's copy is passed over only where it stands: as a QString (UTF-16)
    // or a QByteArray (UTF-8) after its header, or as a message body from its
    // block's start.
    const std::string header(sizeof(QArrayData), '\0');
    const std::string copiedText = "aB3]zz";
    std::string utf16;
    for (const char character : copiedText)
        utf16.append({character, '\0'});
    const std::pair<std::size_t, std::string> places[] = {
        {header.size(), utf16}, {header.size(), copiedText}, {0, "body " + copiedText}};
    for (const auto& [at, bytes] : places) {
        std::vector<QtCopy> copies;
        copies.emplace_back(at, bytes.size()).bytes = bytes;
        const std::string before = header.substr(0, at);
        EXPECT_FALSE(holdsBesideCopies(before + bytes, copiedText, copies));
        EXPECT_TRUE(holdsBesideCopies(before + "xx" + bytes, copiedText, copies));
        EXPECT_TRUE(holdsBesideCopies(before + bytes + bytes, copiedText, copies));
    }
}

} // namespace
