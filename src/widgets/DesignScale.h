#pragma once

#include <QFont>
#include <QSize>

// The pixel sizes the windows and lists were laid out with are for 8 pt MS Sans Serif at 96 dots per inch. On a
// desktop whose font is wider they are scaled, as form scaling does, by the ratio of the font's average character
// width to that font's, so that titles, names and dates show whole. Never scaled down: a narrower font only leaves
// more room.
namespace DesignScale {
// The average width of "A".."Z", "a".."z" in 8 pt MS Sans Serif at 96 dots per inch (its dialog base unit).
inline constexpr double DesignCharWidth = 6.0;

double averageCharWidth(const QFont& font);
double factor(const QFont& font);
int scaled(int designPixels, const QFont& font);
QSize scaled(const QSize& designSize, const QFont& font);
} // namespace DesignScale
