#include "widgets/BubbleChart.h"

#include "widgets/DesignScale.h"
#include "widgets/ThemeColors.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int MarginTop = 5;
constexpr int MarginRight = 5;
constexpr int MarginLeft = 15;
constexpr int MarginBottom = 15;
constexpr int TitleGap = 4;
constexpr int LabelGap = 3;
constexpr int TickLength = 4;
constexpr int MaxIntervals = 10;
constexpr int LeaderLength = 30;
constexpr int MarkPadding = 2;
constexpr int FillAlpha = 153; // 40 % transparent

QString formatNumber(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// The smallest step of 1, 2, 2.5 or 5 × 10^k whose rounded-out range takes at most maxIntervals steps.
BubbleChart::Ticks fitAxis(double lo, double hi, int maxIntervals)
{
    if (!(hi > lo)) {
        lo -= 0.5;
        hi += 0.5;
    }
    for (int exponent = int(std::floor(std::log10((hi - lo) / maxIntervals)));; ++exponent) {
        for (double factor : {1.0, 2.0, 2.5, 5.0}) {
            const double step = factor * std::pow(10.0, exponent);
            const long long first = std::llround(std::floor(lo / step + 1e-9));
            const long long last = std::llround(std::ceil(hi / step - 1e-9));
            if (last - first > maxIntervals)
                continue;
            const int decimals = std::max(0, -exponent) + (factor == 2.5 && exponent <= 0 ? 1 : 0);
            BubbleChart::Ticks ticks;
            for (long long k = first; k <= last; ++k) {
                ticks.values.append(k == 0 ? 0.0 : k * step);
                ticks.labels.append(formatNumber(ticks.values.last(), decimals));
            }
            return ticks;
        }
    }
}

QFont markFont(const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

// Moves `rect` inside `bounds` as far as it fits.
QRect keptInside(QRect rect, const QRect& bounds)
{
    rect.moveLeft(std::max(bounds.left(), std::min(rect.left(), bounds.right() + 1 - rect.width())));
    rect.moveTop(std::max(bounds.top(), std::min(rect.top(), bounds.bottom() + 1 - rect.height())));
    return rect;
}

// The place of a mark of `size` for a bubble: straight above it on its leader line when nothing is there, else the
// first of the places around it, farther and farther out, that covers no mark placed before and no bubble; where
// every place covers something, the one that covers least. Greedy, in the order of the points: good enough to
// keep a class's names apart, and the same for the same chart, so a dragged mark keeps its place.
QRect placeMark(const BubbleChart::Placed& p, const QSize& size, const QRect& bounds, const QVector<QRect>& bubbles,
                const QVector<QRect>& placed)
{
    const auto overlap = [](const QRect& a, const QRect& b) {
        const QRect common = a.intersected(b);
        return common.isEmpty() ? qint64(0) : qint64(common.width()) * common.height();
    };
    const double cx = p.center.x();
    const double cy = p.center.y();
    const int w = size.width();
    const int h = size.height();
    Q_ASSERT(w > 0 && h > 0);
    QRect best;
    qint64 bestCost = std::numeric_limits<qint64>::max();
    // Straight above first, then round the bubble in sixteen directions, nearest first.
    static const QVector<QPointF> directions = [] {
        QVector<QPointF> found;
        for (const int step : {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}) {
            const double angle = -M_PI / 2 + step * M_PI / 8;
            found.append({std::cos(angle), std::sin(angle)});
        }
        return found;
    }();
    for (const double reach : {1.0, 0.5, 1.6, 2.4, 3.4, 4.6, 6.0, 8.0}) {
        const double d = LeaderLength * reach;
        for (const QPointF& u : directions) {
            // The mark's centre on the ray, far enough out for the mark to clear the bubble by d.
            const double mx = cx + u.x() * (p.rx + d + w / 2.0);
            const double my = cy + u.y() * (p.ry + d + h / 2.0);
            const QRect mark =
                keptInside(QRect(QPoint(int(std::lround(mx - w / 2.0)), int(std::lround(my - h / 2.0))), size), bounds);
            // A place already worse than the best one found is given up at once: with a whole class most places
            // cover something.
            qint64 cost = 0;
            for (auto it = placed.cbegin(); it != placed.cend() && cost < bestCost; ++it)
                cost += 1000000 * overlap(mark, *it); // another mark is far worse to cover than a bubble
            for (auto it = bubbles.cbegin(); it != bubbles.cend() && cost < bestCost; ++it)
                cost += overlap(mark, *it);
            if (cost < bestCost) {
                best = mark;
                bestCost = cost;
            }
            if (cost == 0)
                return best;
        }
    }
    return best;
}

// Where the leader line leaves the bubble towards `target`; the target itself when it lies inside the bubble.
QPointF bubbleEdgeTowards(const QPointF& center, double rx, double ry, const QPointF& target)
{
    const QPointF d = target - center;
    if (rx <= 0 || ry <= 0)
        return center;
    const double reach = std::hypot(d.x() / rx, d.y() / ry);
    return reach <= 1 ? target : center + d / reach;
}

} // namespace

BubbleChart::BubbleChart(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    installAccessibility();
}

void BubbleChart::clear()
{
    m_entries.clear();
    m_added = 0;
    m_selected = -1;
    m_dragged = -1;
    pointsChanged();
}

void BubbleChart::addPoint(const BubblePoint& point)
{
    Entry entry{point, QPoint()};
    if (!entry.point.color.isValid())
        entry.point.color = defaultColor(m_added);
    ++m_added;
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), point.x,
                                     [](double x, const Entry& e) { return x < e.point.x; });
    const int index = int(at - m_entries.begin());
    m_entries.insert(index, entry);
    // The selection and a drag follow their point, not their index.
    if (m_selected >= index)
        ++m_selected;
    if (m_dragged >= index)
        ++m_dragged;
    pointsChanged();
}

const BubblePoint& BubbleChart::point(int index) const
{
    Q_ASSERT(index >= 0 && index < pointCount());
    return m_entries.at(index).point;
}

QString BubbleChart::pointDescription(int index) const
{
    const BubblePoint& p = point(index);
    return QStringLiteral("%1, X: %2, Y: %3").arg(p.text, formatNumber(p.x, 2), formatNumber(p.y, 2));
}

QColor BubbleChart::defaultColor(int index)
{
    static const QRgb palette[] = {0xFF0000, 0x008000, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x808080, 0x008080, 0x000080,
                                   0x800000, 0x00FF00, 0x808000, 0x800080, 0xC0C0C0, 0x00FFFF, 0xFF8000};
    constexpr int count = int(sizeof(palette) / sizeof(palette[0]));
    return QColor::fromRgb(palette[((index % count) + count) % count]);
}

QRect BubbleChart::markRect(int index) const
{
    const Geometry& g = geometry();
    return index >= 0 && index < g.points.size() ? g.points.at(index).mark : QRect();
}

QPointF BubbleChart::Geometry::map(double xValue, double yValue) const
{
    return QPointF(plot.left() + (xValue - x.values.first()) / (x.values.last() - x.values.first()) * plot.width(),
                   plot.top() + (yValue - y.values.first()) / (y.values.last() - y.values.first()) * plot.height());
}

void BubbleChart::setSelectedMark(int index)
{
    const int selected = index >= 0 && index < pointCount() ? index : -1;
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    notifyAccessibleFocus();
}

bool BubbleChart::saveToBmp(const QString& path) const
{
    return renderImage().save(path, "BMP");
}

QPalette BubbleChart::lightPalette()
{
    // Derived from a light grey button colour: black texts on a white plot, as on paper.
    return QPalette(QColor(0xF0, 0xF0, 0xF0));
}

QImage BubbleChart::renderImage() const
{
    QImage image(size(), QImage::Format_RGB32);
    // The texts keep the size they have on the screen, where the marks were placed.
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    QPainter painter(&image);
    paint(painter, lightPalette(), false);
    return image;
}

QSize BubbleChart::sizeHint() const
{
    return DesignScale::scaled(QSize(485, 432), font());
}

void BubbleChart::invalidate()
{
    m_geometryValid = false;
    update();
}

void BubbleChart::pointsChanged()
{
    invalidate();
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

const BubbleChart::Geometry& BubbleChart::geometry() const
{
    // A shown window may report its new size before its resize event arrives.
    if (m_geometryValid && m_geometrySize == size())
        return m_geometry;
    m_geometryValid = true;
    m_geometrySize = size();
    Geometry& g = m_geometry;
    const QFontMetrics fm(font());
    const int lineHeight = fm.height();

    double xLo = 0, xHi = 1, yLo = 0, yHi = 1;
    if (!m_entries.isEmpty()) {
        xLo = yLo = std::numeric_limits<double>::max();
        xHi = yHi = std::numeric_limits<double>::lowest();
        for (const Entry& e : m_entries) {
            const double r = std::abs(e.point.radius);
            xLo = std::min(xLo, e.point.x - r);
            xHi = std::max(xHi, e.point.x + r);
            yLo = std::min(yLo, e.point.y - r);
            yHi = std::max(yHi, e.point.y + r);
        }
    }

    // The left axis first: its ticks depend only on the height, and its labels decide where the plot begins.
    const int top = MarginTop + (m_topTitle.isEmpty() ? 0 : lineHeight + TitleGap) + lineHeight + LabelGap + TickLength;
    const int plotHeight = std::max(1, height() - MarginBottom - lineHeight / 2 - top);
    g.y = fitAxis(yLo, yHi, std::clamp(plotHeight / (lineHeight + 6), 2, MaxIntervals));
    g.leftLabelWidth = 0;
    for (const QString& label : std::as_const(g.y.labels))
        g.leftLabelWidth = std::max(g.leftLabelWidth, fm.horizontalAdvance(label));
    const int left =
        MarginLeft + (m_leftTitle.isEmpty() ? 0 : lineHeight + TitleGap) + g.leftLabelWidth + LabelGap + TickLength;

    // Fewer top ticks while their labels would touch; the last label may stand out past the plot's right edge.
    int plotWidth = 1;
    for (int maxIntervals = MaxIntervals;; --maxIntervals) {
        g.x = fitAxis(xLo, xHi, maxIntervals);
        int widest = 0;
        for (const QString& label : std::as_const(g.x.labels))
            widest = std::max(widest, fm.horizontalAdvance(label));
        const int overhang = (fm.horizontalAdvance(g.x.labels.last()) + 1) / 2;
        plotWidth = std::max(1, width() - MarginRight - overhang - left);
        const int intervals = int(g.x.values.size()) - 1;
        if (maxIntervals <= 2 || intervals * (widest + fm.averageCharWidth() * 2) <= plotWidth)
            break;
    }
    g.plot = QRectF(left, top, plotWidth, plotHeight);

    const QFontMetrics markMetrics(markFont(font()));
    const double xScale = g.plot.width() / (g.x.values.last() - g.x.values.first());
    const double yScale = g.plot.height() / (g.y.values.last() - g.y.values.first());
    g.points.resize(m_entries.size());
    QVector<QRect> bubbles(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries.at(i);
        Placed& p = g.points[i];
        p.center = g.map(e.point.x, e.point.y);
        p.rx = std::abs(e.point.radius) * xScale;
        p.ry = std::abs(e.point.radius) * yScale;
        bubbles[i] = QRectF(p.center.x() - p.rx, p.center.y() - p.ry, 2 * p.rx, 2 * p.ry).toAlignedRect();
    }
    // Marks stay off the axes' labels and titles: right of the left axis and below the top one, where there is room.
    const int plotLeft = int(g.plot.left());
    const QRect bounds(plotLeft, int(g.plot.top()), width() - plotLeft, height() - int(g.plot.top()));
    QVector<QRect> placed;
    placed.reserve(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries.at(i);
        Placed& p = g.points[i];
        const QSize size(markMetrics.horizontalAdvance(e.point.text) + 2 * MarkPadding,
                         markMetrics.height() + 2 * MarkPadding);
        p.defaultMark = placeMark(p, size, bounds, bubbles, placed);
        placed.append(p.defaultMark);
        p.mark = keptInside(p.defaultMark.translated(e.markOffset), rect());
    }
    return g;
}

void BubbleChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, palette(), hasFocus());
}

void BubbleChart::paint(QPainter& painter, const QPalette& palette, bool showFocus) const
{
    const Geometry& g = geometry();
    const QFontMetrics fm(font(), painter.device());
    const int lineHeight = fm.height();
    const QRectF plot = g.plot;
    painter.fillRect(rect(), palette.window());
    painter.fillRect(plot, palette.base());
    // Lines run through pixel centres, so that they stay one pixel wide and sharp.
    painter.setRenderHint(QPainter::Antialiasing);

    // Grid lines and ticks.
    QColor gridColor = palette.color(QPalette::WindowText);
    gridColor.setAlpha(40);
    const QColor axisColor = palette.color(QPalette::WindowText);
    for (int i = 0; i < g.x.values.size(); ++i) {
        const double x = std::round(g.map(g.x.values.at(i), 0).x()) + 0.5;
        painter.setPen(gridColor);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(axisColor);
        painter.drawLine(QPointF(x, plot.top() - TickLength), QPointF(x, plot.top()));
        const QString& label = g.x.labels.at(i);
        const int w = fm.horizontalAdvance(label);
        painter.drawText(QRectF(x - w / 2.0 - 1, plot.top() - TickLength - LabelGap - lineHeight, w + 2, lineHeight),
                         Qt::AlignCenter, label);
    }
    for (int i = 0; i < g.y.values.size(); ++i) {
        const double y = std::round(g.map(0, g.y.values.at(i)).y()) + 0.5;
        painter.setPen(gridColor);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(axisColor);
        painter.drawLine(QPointF(plot.left() - TickLength, y), QPointF(plot.left(), y));
        painter.drawText(QRectF(plot.left() - TickLength - LabelGap - g.leftLabelWidth, y - lineHeight / 2.0,
                                g.leftLabelWidth, lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, g.y.labels.at(i));
    }

    // Titles: centred on the plot, or on the whole side when the plot is too short for them.
    if (!m_topTitle.isEmpty()) {
        QRectF band(plot.left(), MarginTop, plot.width(), lineHeight);
        if (fm.horizontalAdvance(m_topTitle) > band.width())
            band = QRectF(MarginLeft, MarginTop, width() - MarginLeft - MarginRight, lineHeight);
        painter.drawText(band, Qt::AlignCenter, fm.elidedText(m_topTitle, Qt::ElideRight, int(band.width())));
    }
    if (!m_leftTitle.isEmpty()) {
        double length = plot.height();
        double middle = plot.center().y();
        if (fm.horizontalAdvance(m_leftTitle) > length) {
            length = height() - MarginTop - MarginBottom;
            middle = MarginTop + length / 2;
        }
        painter.save();
        painter.translate(MarginLeft, middle);
        painter.rotate(-90);
        painter.drawText(QRectF(-length / 2, 0, length, lineHeight), Qt::AlignCenter,
                         fm.elidedText(m_leftTitle, Qt::ElideRight, int(length)));
        painter.restore();
    }

    painter.save();
    painter.setClipRect(plot);
    // On a dark plot the navy and dark green marks are lightened until they stand out (3:1, as for graphics) and
    // edged lighter; paper and a light palette keep the colours as given.
    const QColor plotColor = palette.color(QPalette::Base);
    const bool darkPlot = ThemeColors::isDark(plotColor);
    for (int i = 0; i < g.points.size(); ++i) {
        const Placed& p = g.points.at(i);
        QColor fill = m_entries.at(i).point.color;
        if (darkPlot)
            fill = ThemeColors::readableOn(fill, plotColor, 3.0);
        painter.setPen(QPen(darkPlot ? fill.lighter(130) : fill.darker(160), 1));
        fill.setAlpha(FillAlpha);
        painter.setBrush(fill);
        painter.drawEllipse(p.center, p.rx, p.ry);
    }
    painter.restore();

    painter.setPen(axisColor);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot.translated(0.5, 0.5));

    // Marks last, so that no bubble hides one.
    QColor leaderColor = axisColor;
    leaderColor.setAlpha(200);
    painter.setPen(leaderColor);
    for (const Placed& p : g.points) {
        const QRectF mark(p.mark);
        const QPointF target(std::clamp(p.center.x(), mark.left(), mark.right()),
                             std::clamp(p.center.y(), mark.top(), mark.bottom()));
        painter.drawLine(bubbleEdgeTowards(p.center, p.rx, p.ry, target), target);
    }
    painter.setFont(markFont(font()));
    painter.setPen(palette.color(QPalette::Text)); // on the plot, which is the palette's base
    const int ascent = QFontMetrics(painter.font(), painter.device()).ascent();
    for (int i = 0; i < g.points.size(); ++i) {
        const QRect& mark = g.points.at(i).mark;
        painter.drawText(QPoint(mark.left() + MarkPadding, mark.top() + MarkPadding + ascent),
                         m_entries.at(i).point.text);
    }
    // With the focus: a frame round the chart, and a solid one round the mark the arrows move.
    if (showFocus) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QColor focus = palette.color(QPalette::Highlight);
        painter.setPen(QPen(focus, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (m_selected >= 0 && m_selected < g.points.size())
            painter.drawRect(QRectF(g.points.at(m_selected).mark).adjusted(0, 0, -1, -1));
    }
}

void BubbleChart::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange) {
        m_geometryValid = false;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

int BubbleChart::markAt(const QPoint& pos) const
{
    const Geometry& g = geometry();
    // The mark drawn last lies on top.
    for (int i = int(g.points.size()) - 1; i >= 0; --i) {
        if (g.points.at(i).mark.contains(pos))
            return i;
    }
    return -1;
}

void BubbleChart::moveMarkTo(int index, const QPoint& topLeft)
{
    const Placed& p = geometry().points.at(index);
    const QRect moved = keptInside(QRect(topLeft, p.mark.size()), rect());
    m_entries[index].markOffset = moved.topLeft() - p.defaultMark.topLeft();
    invalidate();
}

void BubbleChart::mousePressEvent(QMouseEvent* event)
{
    const int index = event->button() == Qt::LeftButton ? markAt(event->position().toPoint()) : -1;
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragged = index;
    m_dragGrip = event->position().toPoint() - markRect(index).topLeft();
    setCursor(Qt::ClosedHandCursor);
    setSelectedMark(index);
}

void BubbleChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragged >= 0) {
        moveMarkTo(m_dragged, pos - m_dragGrip);
        return;
    }
    if (markAt(pos) >= 0)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void BubbleChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragged < 0 || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    moveMarkTo(m_dragged, event->position().toPoint() - m_dragGrip);
    m_dragged = -1;
    setCursor(Qt::OpenHandCursor);
}

void BubbleChart::keyPressEvent(QKeyEvent* event)
{
    const int count = pointCount();
    const int step = event->modifiers().testFlag(Qt::ShiftModifier) ? 1 : 5;
    QPoint delta;
    switch (event->key()) {
    case Qt::Key_PageDown:
        if (count > 0)
            setSelectedMark((m_selected + 1) % count);
        return;
    case Qt::Key_PageUp:
        if (count > 0)
            setSelectedMark(m_selected <= 0 ? count - 1 : m_selected - 1);
        return;
    case Qt::Key_Home:
        if (m_selected >= 0) {
            m_entries[m_selected].markOffset = QPoint();
            invalidate();
            return;
        }
        break;
    case Qt::Key_Left:
        delta = QPoint(-step, 0);
        break;
    case Qt::Key_Right:
        delta = QPoint(step, 0);
        break;
    case Qt::Key_Up:
        delta = QPoint(0, -step);
        break;
    case Qt::Key_Down:
        delta = QPoint(0, step);
        break;
    default:
        break;
    }
    if (!delta.isNull() && m_selected >= 0) {
        moveMarkTo(m_selected, markRect(m_selected).topLeft() + delta);
        return;
    }
    QWidget::keyPressEvent(event);
}

void BubbleChart::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    notifyAccessibleFocus();
}

void BubbleChart::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void BubbleChart::notifyAccessibleFocus()
{
    if (!QAccessible::isActive() || !hasFocus() || m_selected < 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(m_selected);
    QAccessible::updateAccessibility(&focus);
}
