/*
 * Paints a row of totals under a grid's columns, placing each cell by the header's sections, and
 * exposes it to screen readers. setCells stores the texts and refreshes the accessible
 * description. cellRect maps a column to its rectangle, unscrolled for the first m_fixedCount
 * columns and scrolled for the rest. spanEnd, lineAfter and textArea let a long text run over
 * empty neighbours, and the accessible row creates one cell interface per shown column when it is
 * first asked for.
 */
#include "widgets/GridFooter.h"

#include "widgets/AccessibleFactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Inner padding on both sides of a cell's text; spanEnd counts it when judging how much room a
// text needs.
constexpr int TextMargin = 3;

// One footer cell for a screen reader; it reads the footer live, so its text is always the painted one.
class FooterCellAccessible : public QAccessibleInterface
{
public:
    FooterCellAccessible(GridFooter* footer, int column) : m_footer(footer), m_column(column) {}

    // The footer may be gone, so the QPointer reads null, or its cells may be fewer than when this
    // interface was made; every reader below checks this first.
    bool isValid() const override { return m_footer && m_column < m_footer->cells().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_footer ? m_footer->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_footer.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const GridFooter::Cell& cell = m_footer->cells().at(m_column);
        switch (t) {
        case QAccessible::Name:
            // A label "Sum" with text "12" reads as "Sum: 12"; without a label, only the text is
            // read.
            return cell.label.isEmpty() ? cell.text : cell.label + QStringLiteral(": ") + cell.text;
        case QAccessible::Value:
            return cell.text;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = m_footer->cellRect(m_column);
        return QRect(m_footer->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        // A hidden or out-of-range section gives a null rectangle, which reports the cell as
        // invisible.
        state.invisible = !isValid() || m_footer->cellRect(m_column).isNull();
        return state;
    }

private:
    QPointer<GridFooter> m_footer;
    int m_column;
};

// The footer row: named "Итоги", described by its texts, with one child for each cell that shows one.
class FooterAccessible : public QAccessibleWidget
{
public:
    explicit FooterAccessible(GridFooter* footer) : QAccessibleWidget(footer, QAccessible::Row) {}
    ~FooterAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(shownColumns().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QVector<int> columns = shownColumns();
        if (index < 0 || index >= columns.size())
            return nullptr;
        const int column = columns.at(index);
        // Made on first request and cached by column, so a reader asking twice gets the same
        // interface even as the set of shown columns shifts.
        if (!m_children.contains(column)) {
            auto* cell = new FooterCellAccessible(footer(), column);
            m_children.insert(column, QAccessible::registerAccessibleInterface(cell));
        }
        return QAccessible::accessibleInterface(m_children.value(column));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QVector<int> columns = shownColumns();
        for (int i = 0; i < columns.size(); ++i) {
            if (m_children.contains(columns.at(i)) &&
                QAccessible::accessibleInterface(m_children.value(columns.at(i))) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint pos = footer()->mapFromGlobal(QPoint(x, y));
        const QVector<int> columns = shownColumns();
        for (int i = 0; i < columns.size(); ++i) {
            if (footer()->cellRect(columns.at(i)).contains(pos))
                return child(i);
        }
        return nullptr;
    }

private:
    GridFooter* footer() const { return static_cast<GridFooter*>(widget()); }
    QVector<int> shownColumns() const
    {
        QVector<int> columns;
        for (int c = 0; c < footer()->cells().size(); ++c) {
            if (!footer()->cells().at(c).text.isEmpty() && !footer()->cellRect(c).isNull())
                columns.append(c);
        }
        return columns;
    }

    mutable QHash<int, QAccessible::Id> m_children;
};

} // namespace

GridFooter::GridFooter(QHeaderView* header, QWidget* parent) : QWidget(parent), m_header(header)
{
    QFont bold;
    bold.setBold(true); // only the weight is ours; the rest follows the grid's font
    setFont(bold);
    setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Итоги"));
    AccessibleFactory::install<GridFooter, FooterAccessible>();
    // Sections moving or resizing move the cells, so any header change repaints the footer.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
}

void GridFooter::setCells(const QVector<Cell>& cells)
{
    m_cells = cells;
    // What a screen reader reads in place of the painted cells.
    QStringList texts;
    for (const Cell& cell : cells) {
        if (!cell.text.isEmpty())
            texts.append(cell.text);
    }
    // Empty cells are skipped: texts "3", "", "7" give the description "3; 7". The change event
    // goes out only while an accessibility client is active.
    setAccessibleDescription(texts.join(QStringLiteral("; ")));
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    update();
}

QSize GridFooter::sizeHint() const
{
    // As wide as all header sections together, and one text line plus 6 pixels tall.
    return QSize(m_header ? m_header->length() : 0, fontMetrics().height() + 6);
}

void GridFooter::setFixedColumns(int count)
{
    m_fixedCount = count;
    update();
}

QRect GridFooter::cellRect(int column) const
{
    if (!m_header || column < 0 || column >= m_header->count() || m_header->isSectionHidden(column))
        return {};
    // The fixed columns do not scroll.
    const int x = column < m_fixedCount ? m_header->sectionPosition(column) : m_header->sectionViewportPosition(column);
    return QRect(x, 0, m_header->sectionSize(column), height());
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    const QColor line = palette().color(QPalette::Mid);
    painter.setPen(line);
    painter.drawLine(0, 0, width() - 1, 0);
    // Scrolled cells are painted first; each fixed cell is then filled over any scrolled text that
    // slid beneath it, leaving the top line intact.
    for (int c = m_fixedCount; c < m_cells.size(); ++c)
        paintCell(painter, c);
    // The fixed cells over the scrolled ones.
    for (int c = 0; c < m_fixedCount && c < m_cells.size(); ++c) {
        const QRect cell = cellRect(c);
        if (!cell.isEmpty())
            painter.fillRect(cell.adjusted(0, 1, 0, 0), palette().button());
        paintCell(painter, c);
    }
}

void GridFooter::paintCell(QPainter& painter, int c) const
{
    const QRect cell = cellRect(c);
    if (cell.isEmpty())
        return;
    painter.setPen(palette().color(QPalette::Mid));
    // No separator is drawn where a neighbour's long text runs through this cell.
    if (lineAfter(c))
        painter.drawLine(cell.right(), 0, cell.right(), height() - 1);
    const QString& text = m_cells.at(c).text;
    if (text.isEmpty())
        return;
    const QRect textRect = textArea(c);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(textRect, int(m_cells.at(c).alignment | Qt::AlignVCenter),
                     fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
}

int GridFooter::spanEnd(int column) const
{
    // A text too long for its cell runs on over the empty cells to its right that scroll with it.
    const QString& text = m_cells.at(column).text;
    if (text.isEmpty())
        return column;
    // A 100 px text needs 107; a 60 px cell followed by empty 30 and 40 px cells grows to 90, then
    // 130, so the span ends two columns on. A cell with text, or the boundary between fixed and
    // scrolled columns, stops it.
    const int needed = fontMetrics().horizontalAdvance(text) + 2 * TextMargin + 1;
    int width = cellRect(column).width();
    int end = column;
    for (int next = column + 1; width < needed && next < m_cells.size() &&
                                (next < m_fixedCount) == (column < m_fixedCount) && m_cells.at(next).text.isEmpty();
         ++next) {
        width += cellRect(next).width();
        end = next;
    }
    return end;
}

bool GridFooter::lineAfter(int column) const
{
    // Walks left within the same group to the nearest cell with text, and draws a line only where
    // that text's span has ended. With text in column 3 spanning to 5, columns 3 and 4 get no line
    // and 5 does.
    for (int c = column; c >= (column < m_fixedCount ? 0 : m_fixedCount); --c) {
        if (!m_cells.at(c).text.isEmpty())
            return spanEnd(c) <= column;
    }
    return true;
}

QRect GridFooter::textArea(int column) const
{
    QRect area = cellRect(column);
    // Hidden sections inside the span have null rectangles and leave the right edge where it was.
    for (int next = column + 1; next <= spanEnd(column); ++next) {
        const QRect cell = cellRect(next);
        if (!cell.isNull())
            area.setRight(cell.right());
    }
    // One pixel down clears the top line; the extra pixel at the right keeps text off the
    // separator.
    return area.adjusted(TextMargin, 1, -TextMargin - 1, 0);
}

bool GridFooter::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int c = 0; c < m_cells.size(); ++c) {
            const QRect cell = cellRect(c);
            const QString& text = m_cells.at(c).text;
            // Only a text wider than its area, and so elided, gets a tooltip, bounded to its cell
            // so it hides when the pointer leaves.
            if (cell.contains(help->pos()) && fontMetrics().horizontalAdvance(text) > textArea(c).width()) {
                QToolTip::showText(help->globalPos(), text, this, cell);
                return true;
            }
        }
        // Any other position hides a shown tooltip, and the event is consumed so the widget's own
        // tooltip never appears.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
