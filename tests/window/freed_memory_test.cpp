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
// block freed while a press is handled holds any password of the run. Qt
// may free copies of a field's text of its own as it draws the field (Qt 6.8
// does, at every paint); those are not the program's to wipe.
TEST_F(Window, NoBlockAPressFreesHoldsAPassword)
{
    for (int count = 1; count <= 10; ++count) {
        watchFreedBlocks();
        myButton();
        stopWatchingFreedBlocks();
        QCoreApplication::processEvents();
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
