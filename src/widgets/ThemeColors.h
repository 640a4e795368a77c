#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// Colours that must read on the desktop's palette, light or dark. The windows were drawn for a light palette with
// navy headings; a dark palette needs a light blue instead, and a colour fixed for a light background either reads
// on the palette or gives way to it. Contrast is the WCAG ratio of relative luminances.
namespace ThemeColors {

// The contrast the program keeps between a text and its background (WCAG AA for body text).
inline constexpr double LeastContrast = 4.5;

double relativeLuminance(const QColor& color);
double contrast(const QColor& first, const QColor& second);
// Black or white, whichever has the greater contrast with `background`.
QColor textColorOn(const QColor& background);
// True when white text reads better on `background` than black.
bool isDark(const QColor& background);
// `wanted` when it reads on `background`; otherwise the same hue made lighter or darker until it does.
QColor readableOn(const QColor& wanted, const QColor& background, double least = LeastContrast);
// The headings' colour: navy on a light background, a light blue on a dark one, readable on the palette's `role`.
QColor accentColor(const QPalette& palette, QPalette::ColorRole background = QPalette::Window);
// The widget's text (its WindowText, on its window colour) in the accent colour, or in `wanted` made readable, now
// and after every change of the palette.
void keepAccentText(QWidget* widget);
void keepTextColor(QWidget* widget, const QColor& wanted);
// A fixed light background kept in a light palette; a dark palette's own base colour in a dark one.
QColor lightBackground(const QColor& light, const QPalette& palette);
// A dark palette in the manner of Fusion's, for looking at the windows in one and for the tests.
QPalette darkPalette();

} // namespace ThemeColors
