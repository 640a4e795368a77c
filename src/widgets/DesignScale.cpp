/*
 * Scales design pixel sizes by how much wider a font's letters are than DesignCharWidth, rounding
 * each result to the nearest pixel.
 */
#include "widgets/DesignScale.h"

#include <QFontMetricsF>

#include <cmath>

namespace DesignScale {

double averageCharWidth(const QFont& font)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
}

double factor(const QFont& font)
{
    // A 7.5 px average gives 1.25, turning 200 into 250; a 5 px average stays at 1.
    return qMax(1.0, averageCharWidth(font) / DesignCharWidth);
}

int scaled(int designPixels, const QFont& font)
{
    return int(std::lround(designPixels * factor(font)));
}

QSize scaled(const QSize& designSize, const QFont& font)
{
    const double f = factor(font);
    return QSize(int(std::lround(designSize.width() * f)), int(std::lround(designSize.height() * f)));
}

} // namespace DesignScale
