/*
 * Checks the choice of a dark or light look in stages: from a desktop string to whether it is
 * GNOME, from a portal's variant to a ColourScheme, and from that scheme to the colours a window
 * draws. The first two stages are tables run without a window. The dark palette is measured by
 * itself, through luminance() and contrast(), before a real window is grabbed and its pixels
 * averaged. showColourScheme() changes the palette of the whole application, so the window test
 * keeps the palette it began with and expects every scheme but the dark one to bring it back.
 */
#include "case_names.h"
#include "colour_scheme.h"
#include "window_fixture.h"

#include <QDBusVariant>
#include <QImage>
#include <QPalette>
#include <QVariant>

#include <cmath>

namespace {

struct DesktopCase {
    const char* name;
    const char* currentDesktop;
    bool gnome;
};
// The rows hold the match to a whole entry of a colon-separated list, in either case:
// "GNOME-Flashback:GNOME" counts for its second entry, "GNOME-Flashback" alone does not. A search
// for a substring or a prefix would fail here.
const DesktopCase desktops[] = {
    {"GNOME", "GNOME", true},
    {"Ubuntu's GNOME", "ubuntu:GNOME", true},
    {"GNOME Classic", "GNOME-Classic:GNOME", true},
    {"lower case", "gnome", true},
    {"GNOME Flashback", "GNOME-Flashback:GNOME", true},
    {"KDE", "KDE", false},
    {"a desktop whose name only starts with GNOME", "GNOME-Flashback", false},
    {"Cinnamon", "X-Cinnamon", false},
    {"sway", "sway", false},
    {"unset", "", false},
};

class Desktops : public testing::TestWithParam<DesktopCase> {};

TEST_P(Desktops, OnlyGnomeIsGnome)
{
    EXPECT_EQ(onGnome(QString::fromUtf8(GetParam().currentDesktop)), GetParam().gnome);
}

INSTANTIATE_TEST_SUITE_P(CurrentDesktops, Desktops, testing::ValuesIn(desktops), byRowName);

// Wraps a value as Qt holds a D-Bus variant; calling it twice gives a variant within a variant.
QVariant inVariant(const QVariant& value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

struct PortalCase {
    const char* name;
    QVariant value;
    ColourScheme scheme;
};
// The type counts as well as the number: 1u is held as an unsigned integer and means dark, while a
// signed 1 falls back to Default. One wrapping and two must give the same answer.
const PortalCase answers[] = {
    {"dark, as a signal gives it", inVariant(1u), ColourScheme::PreferDark},
    {"dark, as Read gives it", inVariant(inVariant(1u)), ColourScheme::PreferDark},
    {"light", inVariant(2u), ColourScheme::PreferLight},
    {"no preference", inVariant(0u), ColourScheme::Default},
    {"a value the portal does not define", inVariant(3u), ColourScheme::Default},
    {"a signed number", inVariant(1), ColourScheme::Default},
    {"a string", inVariant(QStringLiteral("prefer-dark")), ColourScheme::Default},
    {"nothing", QVariant(), ColourScheme::Default},
};

class PortalAnswers : public testing::TestWithParam<PortalCase> {};

TEST_P(PortalAnswers, GiveTheUsersChoice)
{
    EXPECT_EQ(portalColourScheme(GetParam().value), GetParam().scheme);
}

INSTANTIATE_TEST_SUITE_P(Values, PortalAnswers, testing::ValuesIn(answers), byRowName);

// WCAG's relative luminance and contrast ratio, 1 to 21.
double luminance(const QColor& colour)
{
    // Undoes sRGB's gamma for a channel from 0 to 1, since the weights below apply to linear
    // light. They add up to 1, so white gives 1 and black 0.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor& first, const QColor& second)
{
    const double a = luminance(first), b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter: white and
    // black give 1.05 / 0.05 = 21 either way.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A colour as it shows over an opaque ground.
QColor over(const QColor& colour, const QColor& ground)
{
    const double alpha = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * alpha + ground.redF() * (1 - alpha),
                            colour.greenF() * alpha + ground.greenF() * (1 - alpha),
                            colour.blueF() * alpha + ground.blueF() * (1 - alpha));
}

TEST(DarkPalette, EveryTextIsLightAndReadableOnItsGround)
{
    // WCAG's 4.5 for text, and its 3 for what it lets off: disabled text,
    // the placeholder, a selection's text and links.
    struct Pair {
        const char* name;
        QPalette::ColorRole text, ground;
        // The contrast asked in the active and inactive groups; the disabled group is held to 3
        // throughout.
        double least;
    };
    const Pair pairs[] = {
        {"window text", QPalette::WindowText, QPalette::Window, 4.5},
        {"text", QPalette::Text, QPalette::Base, 4.5},
        {"button text", QPalette::ButtonText, QPalette::Button, 4.5},
        {"bright text", QPalette::BrightText, QPalette::Base, 4.5},
        {"placeholder", QPalette::PlaceholderText, QPalette::Base, 3},
        {"selected text", QPalette::HighlightedText, QPalette::Highlight, 3},
        {"link", QPalette::Link, QPalette::Base, 3},
        {"link on the window", QPalette::Link, QPalette::Window, 3},
        {"visited link", QPalette::LinkVisited, QPalette::Base, 3},
    };
    const QPalette palette = darkFusionPalette();
    EXPECT_TRUE(isDark(palette));
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const Pair& pair : pairs) {
            const QColor ground = palette.color(group, pair.ground);
            // luminance() ignores alpha, so a translucent text colour is blended with its ground
            // first, or it would be rated as if it were opaque.
            const QColor text = over(palette.color(group, pair.text), ground);
            // Disabled text is dimmed on purpose, but never dark on dark.
            const double least = group == QPalette::Disabled ? 3 : pair.least;
            EXPECT_GE(contrast(text, ground), least) << pair.name << " in group " << group;
            // contrast() is the same for dark on light as for light on dark, so the direction
            // needs a check of its own.
            EXPECT_GT(luminance(text), luminance(ground)) << pair.name << " in group " << group;
        }
        // At this limit white text would still reach a contrast of 1.05 / 0.15 = 7.
        EXPECT_LT(luminance(palette.color(group, QPalette::Window)), 0.1) << "group " << group;
        EXPECT_LT(luminance(palette.color(group, QPalette::Base)), 0.1) << "group " << group;
    }
}

// The window's mean brightness as it draws itself, 0 black to 1 white.
double brightness(QWidget* window)
{
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            total += qGray(picture.pixel(x, y)) / 255.0;
    // The window must have a size: an empty picture would divide zero by zero.
    return total / (picture.width() * picture.height());
}

// The widgets take a new palette of the application's as the event loop
// hands it on.
class WindowInColours : public Window {
  protected:
    void waitForPalette()
    {
        // Runs the event loop until the window's own colour matches the application's. A timeout
        // is recorded as a failure, but the calling test goes on.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return top->palette().color(QPalette::Window) ==
                   QApplication::palette().color(QPalette::Window);
        })) << "the window kept the colour "
            << qPrintable(top->palette().color(QPalette::Window).name());
    }
};

TEST_F(WindowInColours, DrawsDarkForADarkChoiceAndAsQtGaveOtherwise)
{
    const QPalette given = QApplication::palette();
    // The bound of 0.7 below holds only if the palette to return to is a light one, so the test
    // stops here otherwise.
    ASSERT_FALSE(isDark(given)) << "Qt gave a dark palette here";
    // The press adds a field, so the pictures take in a field's ground as well as the window's.
    press(QStringLiteral("New Password"));

    showColourScheme(ColourScheme::PreferDark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              darkFusionPalette().color(QPalette::Window));
    // The application's palette has already changed, but a picture taken before the widgets follow
    // could still show the old colours.
    waitForPalette();
    EXPECT_LT(brightness(top.get()), 0.35);

    for (const ColourScheme scheme : {ColourScheme::Default, ColourScheme::PreferLight}) {
        // Each round starts from dark again; otherwise PreferLight would be tried on a palette
        // that Default had already restored, and would pass even if it did nothing.
        showColourScheme(ColourScheme::PreferDark);
        showColourScheme(scheme);
        waitForPalette();
        EXPECT_EQ(QApplication::palette(), given) << "scheme " << int(scheme);
        EXPECT_GT(brightness(top.get()), 0.7) << "scheme " << int(scheme);
    }
}

} // namespace
