#include "freed_blocks.h"
#include "window_fixture.h"

#include <string>

namespace {

// A text as the bytes of its field (UTF-16) and as the generator made it
// (Latin-1).
std::string utf16(const QString& text)
{
    return {reinterpret_cast<const char*>(text.utf16()), static_cast<std::size_t>(text.size()) * 2};
}
std::string latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

// What carried a password to its field is wiped before it is freed: no
// block freed during a press, or while the window then draws the field,
// holds any password of the run.
TEST_F(Window, NoFreedBlockHoldsAPassword)
{
    for (int count = 1; count <= 10; ++count) {
        watchFreedBlocks();
        press(QStringLiteral("New Password"));
        top->grab();
        stopWatchingFreedBlocks();
        const QList<QLineEdit*> all = fields();
        ASSERT_EQ(all.size(), count);
        for (const QLineEdit* field : all) {
            EXPECT_FALSE(freedBlocksHold(utf16(field->text())))
                << "press " << count << " freed " << field->accessibleName().toStdString();
            EXPECT_FALSE(freedBlocksHold(latin1(field->text())))
                << "press " << count << " freed " << field->accessibleName().toStdString()
                << " as the generator made it";
        }
    }

    // The control: a text Qt allocates and frees is seen.
    watchFreedBlocks();
    QString text = QStringLiteral("a text Qt frees");
    text.detach();
    text = QString();
    stopWatchingFreedBlocks();
    EXPECT_TRUE(freedBlocksHold(utf16(QStringLiteral("a text Qt frees"))));
}

} // namespace
