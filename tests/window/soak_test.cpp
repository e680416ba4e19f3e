#include "window_fixture.h"

#include <QTimer>

namespace {

// A long session: ten thousand presses, after which every field is still
// there, in order, with its password, the newest one in view, and "Exit"
// still ends the program normally. Any Qt warning fails the test.
TEST_F(Window, TenThousandPresses)
{
    constexpr int presses = 10000;
    for (int i = 0; i < presses; ++i) {
        top->myButton();
        QCoreApplication::processEvents();
    }

    const QList<QLineEdit*> all = fields();
    ASSERT_EQ(all.size(), presses);
    for (int i = 0; i < presses; ++i) {
        ASSERT_EQ(all[i]->accessibleName(), QStringLiteral("Password %1").arg(i + 1));
        ASSERT_TRUE(isPassword(all[i]->text())) << "field " << i + 1;
    }
    EXPECT_EQ(all.last()->visibleRegion(), QRegion(all.last()->rect()));

    QTimer::singleShot(0, [this] { click(QStringLiteral("Exit")); });
    EXPECT_EQ(runEventLoopGuarded(), 0);
}

} // namespace
