/*
 * Keeps a second table view over the grid's left edge in step with the grid. rebind shares the
 * grid's model and selection and copies its row settings, followWidths shows only the fixed,
 * unhidden columns at the grid's widths, and place sizes the view over them.
 */
#include "widgets/FixedColumnsView.h"

#include "widgets/DataGrid.h"
#include "widgets/GridDelegate.h"
#include "widgets/GridHeader.h"

#include <QMouseEvent>
#include <QScrollBar>

FixedColumnsView::FixedColumnsView(DataGrid* grid) : QTableView(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("fixedColumns"));
    m_header = new GridHeader(this);
    m_header->setSortMarkers(&grid->sortMarkers());
    setHorizontalHeader(m_header);
    connect(m_header, &GridHeader::titleClicked, grid, &DataGrid::clickTitle);
    setItemDelegate(new GridDelegate(grid, this));
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A click gives the grid the focus; Tab passes this view by.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(grid);
    // Each bar sets the other; QScrollBar emits valueChanged only on a real change, so the pair
    // settles instead of looping.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, &FixedColumnsView::followWidths);
}

void FixedColumnsView::rebind()
{
    if (!m_grid->model())
        return;
    // Sharing the grid's selection model makes a row selected in either view selected in both; the
    // selection model this view held before is deleted unless it is the grid's.
    if (model() != m_grid->model()) {
        QItemSelectionModel* own = selectionModel();
        setModel(m_grid->model());
        setSelectionModel(m_grid->selectionModel());
        if (own != m_grid->selectionModel())
            delete own;
    }
    m_header->setColumns(m_grid->datasetModel()->columns());
    setSelectionBehavior(m_grid->selectionBehavior());
    setVerticalScrollMode(m_grid->verticalScrollMode());
    verticalHeader()->setDefaultSectionSize(m_grid->verticalHeader()->defaultSectionSize());
    followWidths();
    // Lifts the view above the grid's other children, which it overlaps.
    raise();
}

void FixedColumnsView::followTitleStyle()
{
    m_header->setFont(m_grid->titleHeader()->font());
    m_header->setPalette(m_grid->titleHeader()->palette());
    m_header->setAccentTitles(m_grid->titleHeader()->accentTitles());
    place();
}

void FixedColumnsView::followWidths()
{
    if (!model())
        return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        const bool fixed = c < m_grid->fixedColumns();
        // A column shows here only if it is among the first fixedColumns and visible in the grid.
        setColumnHidden(c, !fixed || m_grid->isColumnHidden(c));
        if (fixed)
            setColumnWidth(c, m_grid->columnWidth(c));
    }
    place();
}

void FixedColumnsView::place()
{
    int width = 0;
    for (int c = 0; c < m_grid->fixedColumns() && model() && c < model()->columnCount(); ++c) {
        if (!m_grid->isColumnHidden(c))
            width += m_grid->columnWidth(c);
    }
    const QRect rows = m_grid->viewport()->geometry();
    const int top = m_grid->horizontalHeader()->geometry().top();
    // Two fixed columns of 80 and 120 px over a 150 px viewport give a 150 px wide view, reaching
    // from the grid header's top to the viewport's bottom.
    setGeometry(rows.left(), top, qMin(width, rows.width()), rows.bottom() + 1 - top);
    verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
}

void FixedColumnsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Only a left double-click is passed on as the grid's signal.
    if (event->button() == Qt::LeftButton)
        emit m_grid->gridDoubleClicked();
}
