#pragma once

#include <QStringView>

class QPalette;
class QVariant;

// The user's choice of style, as the desktop portal publishes it.
enum class ColourScheme { Default, PreferDark, PreferLight };

// Whether the desktop is GNOME, as XDG_CURRENT_DESKTOP names it: a list
// separated by colons, such as "ubuntu:GNOME", read without regard to case,
// as Qt reads it to choose its GNOME theme.
bool onGnome(QStringView currentDesktop);

// The portal's "color-scheme" of "org.freedesktop.appearance": 1 prefers
// dark, 2 light, 0 neither. The portal's Read gives it inside one or two
// D-Bus variants; anything but one of those numbers is no choice.
ColourScheme portalColourScheme(const QVariant& value);

// Qt's Fusion palette for a dark style: Qt draws its widgets with Fusion on
// GNOME, and from Qt 6.5 on gives this palette itself where its theme
// reports a dark style.
QPalette darkFusionPalette();

// Whether `palette` is a dark one: its text lighter than its window.
bool isDark(const QPalette& palette);

// Gives the application the colours of `scheme`: Qt's dark Fusion palette
// for a dark choice where the palette Qt gives is light, else Qt's own.
void showColourScheme(ColourScheme scheme);
