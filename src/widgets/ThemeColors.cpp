#include "widgets/ThemeColors.h"

#include <QEvent>
#include <QWidget>

#include <cmath>
#include <optional>

namespace ThemeColors {

namespace {
// The accent of a light palette, as the windows were designed, and its counterpart for a dark one.
const QColor LightAccent(0, 0, 128);
const QColor DarkAccent(0x8C, 0xB4, 0xFF);
const QString KeeperName = QStringLiteral("TextColorKeeper");

// Sets the text colour of the widget it watches again whenever the widget's palette changes (a new desktop palette
// reaches the widget as such a change); no wanted colour means the accent.
class TextColorKeeper : public QObject
{
public:
    TextColorKeeper(QWidget* widget, std::optional<QColor> wanted) : QObject(widget), m_wanted(std::move(wanted))
    {
        setObjectName(KeeperName);
        apply(widget);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            apply(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void apply(QWidget* widget) const
    {
        QPalette palette = widget->palette();
        const QColor ground = palette.color(QPalette::Window);
        const QColor text = m_wanted ? readableOn(*m_wanted, ground) : accentColor(palette, QPalette::Window);
        // Setting the colour is itself a palette change: only a different colour is set.
        if (palette.color(QPalette::WindowText) == text)
            return;
        palette.setColor(QPalette::WindowText, text);
        widget->setPalette(palette);
    }

    std::optional<QColor> m_wanted;
};

void keepText(QWidget* widget, std::optional<QColor> wanted)
{
    delete widget->findChild<QObject*>(KeeperName, Qt::FindDirectChildrenOnly);
    new TextColorKeeper(widget, std::move(wanted));
}
} // namespace

double relativeLuminance(const QColor& color)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrast(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

bool isDark(const QColor& background)
{
    return contrast(background, Qt::white) > contrast(background, Qt::black);
}

QColor textColorOn(const QColor& background)
{
    return isDark(background) ? QColor(Qt::white) : QColor(Qt::black);
}

QColor readableOn(const QColor& wanted, const QColor& background, double least)
{
    if (contrast(wanted, background) >= least)
        return wanted;
    // Lightness moved toward white on a dark background, toward black on a light one: the hue stays, and at the far
    // end black or white reads on any background by at least 4.58.
    const QColor hsl = wanted.toHsl();
    const int step = isDark(background) ? 4 : -4;
    for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255; lightness += step) {
        const QColor candidate = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
        if (contrast(candidate, background) >= least)
            return candidate;
    }
    return textColorOn(background);
}

QColor accentColor(const QPalette& palette, QPalette::ColorRole background)
{
    const QColor ground = palette.color(background);
    return readableOn(isDark(ground) ? DarkAccent : LightAccent, ground);
}

void keepAccentText(QWidget* widget)
{
    keepText(widget, std::nullopt);
}

void keepTextColor(QWidget* widget, const QColor& wanted)
{
    keepText(widget, wanted);
}

QColor lightBackground(const QColor& light, const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    return isDark(base) ? base : light;
}

QPalette darkPalette()
{
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(0xEE, 0xEE, 0xEE);
    const QColor disabled(0x80, 0x80, 0x80);
    QPalette p(text, window, QColor(0x50, 0x50, 0x50), QColor(0x23, 0x23, 0x23), QColor(0x2C, 0x2C, 0x2C), text,
               Qt::white, QColor(0x2A, 0x2A, 0x2A), window);
    p.setColor(QPalette::Midlight, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::ToolTipBase, QColor(0x4A, 0x45, 0x36));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x6A, 0xB8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6C, 0xA9, 0xF0));
    p.setColor(QPalette::LinkVisited, QColor(0xB0, 0x8C, 0xF0));
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return p;
}

} // namespace ThemeColors
