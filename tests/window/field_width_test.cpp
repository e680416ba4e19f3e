#include "window_fixture.h"

#include <QFontMetricsF>
#include <QImage>

#include <cstdlib>

namespace {

// How wide, in pixels of the field's own, the text shows in `field`: from
// the first to the last column where `text` changes a pixel's grey by a
// quarter at least against the empty field (light text on a dark field in
// a dark mode, dark on light otherwise).
qreal shownWidth(QLineEdit* field, const QString& text)
{
    field->setText(QString());
    const QImage empty = field->grab().toImage();
    field->setText(text);
    field->home(false);
    const QImage shown = field->grab().toImage();
    int first = -1, last = -1;
    for (int x = 0; x < shown.width(); ++x) {
        bool changed = false;
        for (int y = 0; y < shown.height() && !changed; ++y)
            changed = std::abs(qGray(empty.pixel(x, y)) - qGray(shown.pixel(x, y))) > 64;
        if (changed) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return first < 0 ? 0 : (last - first + 1) / shown.devicePixelRatio();
}

// The field holds 20 characters of its own font, whatever the font: the
// window's default, which is proportional on Windows and on most Linux
// desktops. Its text shows 20 of the font's average characters whole, and
// not a 21st, as a monospaced font shows it character by character.
TEST_F(Window, FieldShowsTwentyAverageCharactersOfItsOwnFont)
{
    press(QStringLiteral("New Password"));
    QLineEdit* field = fields().first();
    const QFontMetricsF metrics(field->font(), field);
    const qreal average = metrics.averageCharWidth();
    // An underscore reaches across its advance, so a row of them shows as
    // far as the field shows text; a long one runs past the end.
    const QString line(int(60 * average / metrics.horizontalAdvance(u'_')) + 10, u'_');
    const qreal shown = shownWidth(field, line);
    ASSERT_EQ(shown, shownWidth(field, line + line)) << "the row does not reach the field's end";
    // Within the pixel the text area's edge may be rounded by.
    EXPECT_GE(shown, 20 * average - 1) << "20 average characters do not fit";
    EXPECT_LT(shown, 21 * average - 1) << "a 21st average character fits";
}

} // namespace
