#include "colour_scheme.h"

#include <QApplication>
#include <QColor>
#include <QDBusVariant>
#include <QPalette>
#include <QString>
#include <QVariant>

bool onGnome(QStringView currentDesktop)
{
    for (const QStringView name : currentDesktop.split(u':'))
        if (name.compare(u"GNOME", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

ColourScheme portalColourScheme(const QVariant& value)
{
    QVariant inner = value;
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    if (inner.metaType() != QMetaType::fromType<uint>())
        return ColourScheme::Default;
    switch (inner.toUInt()) {
    case 1:
        return ColourScheme::PreferDark;
    case 2:
        return ColourScheme::PreferLight;
    default:
        return ColourScheme::Default;
    }
}

QPalette darkFusionPalette()
{
    // The colours and their derivations are those of Qt's own dark Fusion
    // palette, which Qt 6.4 does not have.
    const QColor windowText(240, 240, 240);
    const QColor window(50, 50, 50);
    const QColor light = window.lighter(150);
    const QColor mid = window.darker(130);
    const QColor midLight = mid.lighter(110);
    const QColor base = window.darker(140);
    const QColor dark = window.darker(150);
    const QColor shadow = dark.darker(135);
    const QColor highlight(48, 140, 198);
    const QColor disabledText(130, 130, 130);
    QColor placeholder = windowText;
    placeholder.setAlpha(128);

    QPalette palette(windowText, window, light, dark, mid, windowText, base);
    palette.setBrush(QPalette::Midlight, midLight);
    palette.setBrush(QPalette::Button, window);
    palette.setBrush(QPalette::Shadow, shadow);
    palette.setBrush(QPalette::HighlightedText, windowText);
    palette.setBrush(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::Base, window);
    palette.setBrush(QPalette::Disabled, QPalette::Dark, QColor(209, 209, 209).darker(110));
    palette.setBrush(QPalette::Disabled, QPalette::Shadow, shadow.lighter(150));
    palette.setBrush(QPalette::Highlight, highlight);
    palette.setBrush(QPalette::PlaceholderText, placeholder);
    // A light blue reads better on a dark ground than Qt's default blue.
    palette.setBrush(QPalette::Link, highlight);
    // Two of Qt's roles are unreadable on a dark ground: bright text, which
    // Qt takes from the Light colour (dark grey here), and a disabled
    // selection, mid grey under light text. Bright text is white, as in Qt's
    // light palette, and a disabled selection a darker grey.
    palette.setBrush(QPalette::BrightText, Qt::white);
    palette.setBrush(QPalette::Disabled, QPalette::Highlight, window.lighter(200));
    return palette;
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::WindowText).lightness() >
           palette.color(QPalette::Window).lightness();
}

void showColourScheme(ColourScheme scheme)
{
    // Whether Qt's own palette is dark, as it is before the program sets one.
    static const bool qtGaveDark = isDark(QApplication::palette());
    // The portal tells a change once for each of its back ends that has it.
    static bool shownDark = false;
    const bool dark = scheme == ColourScheme::PreferDark && !qtGaveDark;
    if (dark == shownDark)
        return;
    shownDark = dark;
    // An empty palette gives the application back the one Qt gives it.
    QApplication::setPalette(dark ? darkFusionPalette() : QPalette());
}
