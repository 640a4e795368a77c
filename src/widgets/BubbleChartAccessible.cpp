// What a screen reader gets of the bubble chart: the chart paints its points itself, so it offers them as items.

#include "widgets/AccessibleFactory.h"
#include "widgets/BubbleChart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// One point; it reads the chart live, so an item of a point that is gone is merely invalid.
class BubbleItemAccessible : public QAccessibleInterface
{
public:
    BubbleItemAccessible(BubbleChart* chart, int index) : m_chart(chart), m_index(index) {}

    // Items are keyed by index, and addPoint() keeps points sorted by X, so after an insertion an
    // item reads whichever point now holds its index. It turns invalid only when the count drops
    // to its index or the chart is destroyed and the QPointer goes null.
    bool isValid() const override { return m_chart && m_index < m_chart->pointCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_chart.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? m_chart->pointDescription(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The bubble and its mark, so that a magnifier shows both.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const BubblePoint& p = m_chart->point(m_index);
        // The bubble's box maps the value corners (x−r, y−r) and (x+r, y+r). For x=10, y=20, r=5
        // these are (5, 15) and (15, 25). Because the Y axis grows downwards, normalized() is what
        // puts the corners in order.
        const QRectF bubble(m_chart->toPixel(p.x - p.radius, p.y - p.radius),
                            m_chart->toPixel(p.x + p.radius, p.y + p.radius));
        const QRect area = bubble.normalized().toAlignedRect().united(m_chart->markRect(m_index));
        // Accessibility rects are in screen coordinates, so the widget-local union is moved to
        // global.
        return QRect(m_chart->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.focusable = true;
        state.selectable = true;
        state.invisible = !isValid();
        // An item is selected only when it holds the chart's selected mark, and focused only when
        // the chart also has focus.
        state.selected = isValid() && m_chart->selectedMark() == m_index;
        state.focused = state.selected && m_chart->hasFocus();
        return state;
    }

private:
    QPointer<BubbleChart> m_chart;
    int m_index;
};

class BubbleChartAccessible : public QAccessibleWidget
{
public:
    explicit BubbleChartAccessible(BubbleChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
    ~BubbleChartAccessible() override
    {
        // Item interfaces are registered lazily by child(), so the chart's interface releases each
        // one it registered.
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = chart()->accessibleName();
            // An empty accessibleName() falls back to the fixed chart name.
            return name.isEmpty() ? QStringLiteral("Диаграмма") : name;
        }
        if (t == QAccessible::Description) {
            QStringList lines;
            // The description is one pointDescription() line per point, in X order.
            for (int i = 0; i < chart()->pointCount(); ++i)
                lines.append(chart()->pointDescription(i));
            return lines.join(QLatin1Char('\n'));
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return chart()->pointCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // One interface is registered per index and reused afterwards, so a screen reader gets the
        // same object for the same point each time. Ids for indexes beyond a shrunken count stay
        // in the hash until destruction.
        if (!m_children.contains(index))
            m_children.insert(index,
                              QAccessible::registerAccessibleInterface(new BubbleItemAccessible(chart(), index)));
        return QAccessible::accessibleInterface(m_children.value(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
            // Cached ids whose index is past the current count belong to vanished points and are
            // skipped.
            if (it.key() < childCount() && QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The mark drawn last lies on top.
        for (int i = childCount() - 1; i >= 0; --i) {
            // Both the query point and item->rect() are global coordinates. Asking child(i)
            // creates any item not yet registered.
            if (QAccessibleInterface* item = child(i); item->rect().contains(x, y))
                return item;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // With no selection, selectedMark() is -1 and child(-1) returns nullptr.
        return chart()->hasFocus() ? child(chart()->selectedMark()) : nullptr;
    }

private:
    // widget() is the chart handed to the constructor.
    BubbleChart* chart() const { return static_cast<BubbleChart*>(widget()); }

    mutable QHash<int, QAccessible::Id> m_children;
};

} // namespace

void BubbleChart::installAccessibility()
{
    AccessibleFactory::install<BubbleChart, BubbleChartAccessible>();
}
