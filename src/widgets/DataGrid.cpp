/*
 * Implements a table view over a dataset through a DatasetModel, with a title header that carries
 * sort markers, an optional footer strip of texts and sums, and column widths fitted to the
 * viewport. bind() replaces the model and its selection model, resets the markers, sizes the
 * columns and then hooks the dataset's signals. The dataset's cursor and the view's current row
 * follow each other through followDataset() and onCurrentRowChanged(), and the shared m_syncing
 * flag stops each one from echoing the other. The footer is placed in a bottom viewport margin
 * that updateGeometries() reserves, and fitColumns() runs again on a resize, a footer change or a
 * title-style change. Methods that read the model return early while no dataset has been bound.
 */
#include "widgets/DataGrid.h"

#include "widgets/DesignScale.h"
#include "widgets/FixedColumnsView.h"
#include "widgets/GridDelegate.h"
#include "widgets/GridFooter.h"
#include "widgets/GridHeader.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    m_header = new GridHeader(this);
    // The header keeps a pointer to the grid's own marker set, so a marker moved here is drawn by
    // the header without being copied.
    m_header->setSortMarkers(&m_markers);
    setHorizontalHeader(m_header);
    connect(m_header, &GridHeader::titleClicked, this, &DataGrid::onTitleClicked);
    m_footer = new GridFooter(m_header, this);
    m_footer->hide();
    // The footer is repainted whenever the columns scroll sideways.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    m_delegate = new GridDelegate(this);
    setItemDelegate(m_delegate);
    // Read once from the font the grid has when it is built; scaledWidth() multiplies every design
    // width by this factor.
    m_scale = DesignScale::factor(font());

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font's height plus 6 pixels, so the user cannot resize them.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The selection stays visible when another control has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    // The current row is framed while the grid or its editor has the focus: redrawn when the focus comes or goes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The grid itself or any widget inside it, such as the open editor, counts as inside, so
        // moving the focus from the grid to its editor repaints nothing.
        const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (inside(old) != inside(now)) {
            viewport()->update();
            if (m_fixedView)
                m_fixedView->viewport()->update();
        }
    });
    installAccessibility();
}

bool DataGrid::hasKeyboardFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void DataGrid::bind(Dataset* dataset, const QVector<GridColumn>& columns, ColumnSizing sizing)
{
    // Only the connections from the old dataset to this grid are dropped.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_sizing = sizing;
    auto* old = m_model;
    QItemSelectionModel* oldSelection = selectionModel();
    m_model = new DatasetModel(dataset, columns, this);
    m_model->setFixedColumns(m_fixedCount);
    m_model->setCellCheck(m_check);
    m_model->setSortMarkers(&m_markers, m_descending);
    // Setting the model creates a new selection model, but QTableView does not delete the old one.
    // It is deleted here, after the old model, so nothing keeps pointing at the old model.
    setModel(m_model);
    delete oldSelection;
    delete old;
    // The markers are rebuilt for the new column count, and each column's sortable flag is copied
    // from its description.
    m_markers.reset(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c)
        m_markers.setSortable(c, columns.at(c).sortable);
    m_header->setColumns(columns);
    // Widths come from fitColumns(), so the header must not stretch the last section itself.
    horizontalHeader()->setStretchLastSection(false);
    if (sizing == ColumnSizing::Fill)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDesignWidths();
    fitColumns();
    // This has to follow setModel(), because the connection goes to the selection model that call
    // just created.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::onCurrentRowChanged);
    // Connected after the model's own handler, so the rows are there when the selection follows.
    connect(dataset, &Dataset::changed, this, &DataGrid::onDatasetChanged);
    updateFooter();
    updateEditMode();
    if (m_fixedView)
        m_fixedView->rebind();
    // Selects the dataset's current row, so the view starts on the same record as the cursor.
    followDataset();
}

void DataGrid::setRowBackground(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
    if (m_fixedView)
        m_fixedView->setPalette(pal);
}

void DataGrid::setTitleStyle(const QColor& color, bool bold)
{
    QPalette pal = m_header->palette();
    pal.setColor(QPalette::ButtonText, color);
    m_header->setPalette(pal);
    m_header->setAccentTitles(false);
    setBoldTitles(bold);
}

void DataGrid::setAccentTitles(bool bold)
{
    m_header->setAccentTitles(true);
    setBoldTitles(bold);
}

void DataGrid::setBoldTitles(bool bold)
{
    QFont font = m_header->font();
    font.setBold(bold);
    m_header->setFont(font);
    if (m_fixedView)
        m_fixedView->followTitleStyle();
    // The titles' widths have changed.
    setDesignWidths();
    fitColumns();
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    // Reserves or frees the footer's strip at the viewport's bottom.
    updateGeometries();
}

QString DataGrid::footerText(int column) const
{
    return m_footer->text(column);
}

void DataGrid::setCellParams(CellParams params)
{
    m_cellParams = std::move(params);
    viewport()->update();
}

QColor DataGrid::cellBackground(int row, int column) const
{
    QColor background = palette().color(QPalette::Base);
    if (m_cellParams)
        m_cellParams(row + 1, column, background);
    return background;
}

void DataGrid::onDatasetChanged(Dataset::Change change)
{
    // A plain cursor move leaves the sums as they are, and every other change recomputes the
    // footer.
    if (change != Dataset::Change::Row)
        updateFooter();
    if (change == Dataset::Change::Content)
        updateEditMode();
    // While the grid writes a typed value the view is already on the next cell and the dataset not yet.
    if (change == Dataset::Change::Value && m_delegate->isCommitting())
        return;
    followDataset();
    // A value written by the program shows in the open editor.
    if (change == Dataset::Change::Value && editor())
        m_delegate->setEditorData(editor(), m_delegate->editorIndex());
}

void DataGrid::setFooterText(int column, const QString& text)
{
    if (text.isEmpty())
        m_footerTexts.remove(column);
    else
        m_footerTexts.insert(column, text);
    updateFooter();
}

void DataGrid::updateFooter()
{
    QVector<GridFooter::Cell> cells;
    if (m_model) {
        for (const GridColumn& column : m_model->columns()) {
            switch (column.footer) {
            case GridColumn::Footer::None:
                cells.append(GridFooter::Cell());
                break;
            case GridColumn::Footer::Text:
                // Exactly one cell is appended per column, so the current size of `cells` is this
                // column's index, which is the key that setFooterText() uses.
                cells.append(GridFooter::Cell{m_footerTexts.value(int(cells.size()), column.footerText),
                                              column.footerAlignment});
                break;
            case GridColumn::Footer::Sum:
                // A screen reader hears a sum with its column's title.
                cells.append(GridFooter::Cell{QString::number(m_model->sumOf(column.footerField)),
                                              column.footerAlignment, column.lowerTitle()});
                break;
            }
        }
    }
    m_footer->setCells(cells);
    if (m_footerVisible)
        fitColumns(); // a sum with more digits may need a wider column
}

void DataGrid::onTitleClicked(int column, Qt::KeyboardModifiers modifiers)
{
    if (!m_markers.isSortable(column))
        return;
    m_markers.click(column, modifiers.testFlag(Qt::ControlModifier));
    m_header->viewport()->update();
    if (m_fixedView)
        m_fixedView->horizontalHeader()->viewport()->update();
    m_model->sortMarkersChanged();
    emit titleButtonClicked(column);
}

void DataGrid::followDataset()
{
    // A call made while the view is already pushing its row into the dataset is ignored.
    if (!m_dataset || m_syncing)
        return;
    m_syncing = true;
    // recNo is 1-based. A cursor at 0 or past the last row, for example on an empty dataset,
    // clears the selection instead.
    const int row = m_dataset->recNo() - 1;
    if (row >= 0 && row < m_model->rowCount()) {
        // Keeps the current column. With no current cell the column is -1, and the view starts at
        // column 0.
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        const QItemSelectionModel::SelectionFlags rows =
            selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
        // This emits currentRowChanged, and onCurrentRowChanged() then returns at once because
        // m_syncing is set.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void DataGrid::onCurrentRowChanged(const QModelIndex& current)
{
    // A cleared selection has an invalid index, so it leaves the dataset's cursor where it is.
    if (m_syncing || !m_dataset || !current.isValid())
        return;
    m_syncing = true;
    m_dataset->setRecNo(current.row() + 1);
    m_syncing = false;
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Any left double-click in the data area is reported, on a row or not.
    if (event->button() == Qt::LeftButton)
        emit gridDoubleClicked();
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void DataGrid::updateGeometries()
{
    // The table lays out its viewport under the titles; the footer then takes a strip off the viewport's bottom,
    // above the horizontal scroll bar.
    QTableView::updateGeometries();
    const int footerHeight = m_footerVisible ? m_footer->sizeHint().height() : 0;
    const QMargins margins = viewportMargins();
    if (margins.bottom() != footerHeight)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footerHeight);
    if (m_fixedView)
        m_fixedView->place();
    if (footerHeight == 0)
        return;
    // The table sized its vertical scroll range for the viewport without the footer.
    const int viewportHeight = viewport()->height();
    const int rows = verticalHeader()->count();
    // Per-item scrolling counts how many rows fit, starting from the last one. Example: a
    // 100-pixel viewport with 22-pixel rows fits 4 rows (88), since a fifth would make 110. With
    // 10 rows the range is 0 to 6 and the page step is 4.
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        int fitting = 0;
        for (int height = 0, row = rows - 1; row >= 0; --row) {
            height += verticalHeader()->sectionSize(row);
            if (height > viewportHeight)
                break;
            ++fitting;
        }
        // A last row taller than the viewport still counts as one row, so the page step never
        // drops to zero.
        fitting = qMax(fitting, 1);
        verticalScrollBar()->setRange(0, qMax(0, rows - fitting));
        verticalScrollBar()->setPageStep(fitting);
    } else {
        // Pixel scrolling: the range is the rows' total height less the reduced viewport height.
        verticalScrollBar()->setRange(0, qMax(0, verticalHeader()->length() - viewportHeight));
        verticalScrollBar()->setPageStep(viewportHeight);
    }
    placeFooter();
}

void DataGrid::placeFooter()
{
    const QRect area = viewport()->geometry();
    // QRect's bottom is inclusive, so the footer starts on the first pixel below the viewport.
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), m_footer->sizeHint().height());
    // Also when hidden: in per-item scrolling the vertical header's height places the last row at the bottom.
    verticalHeader()->setGeometry(verticalHeader()->x(), area.top(), verticalHeader()->width(), area.height());
}

void DataGrid::setWidenToTitles(bool widen)
{
    m_widenToTitles = widen;
    setDesignWidths();
    fitColumns();
}

void DataGrid::setDesignWidths()
{
    if (!m_model)
        return;
    const QVector<GridColumn>& columns = m_model->columns();
    // Hidden columns get their width too, so a column that is shown later already has one.
    for (int c = 0; c < columns.size(); ++c)
        setColumnWidth(c, fixedDesignWidth(c));
}

int DataGrid::fixedDesignWidth(int column) const
{
    const int width = scaledWidth(column);
    // Titles can only widen a column in fixed sizing.
    const bool widen = m_widenToTitles && m_sizing == ColumnSizing::Fixed;
    return widen ? qMax(width, m_header->titleWidthHint(column)) : width;
}

void DataGrid::fitColumns()
{
    if (!m_model)
        return;
    if (m_sizing == ColumnSizing::Fixed) {
        // Widths as designed; a stretching column takes the room the others leave over.
        int stretch = -1;
        int total = 0;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            if (isColumnHidden(c))
                continue;
            if (stretch < 0 && m_model->columns().at(c).stretch)
                stretch = c;
            total += fixedDesignWidth(c);
        }
        if (stretch >= 0)
            setColumnWidth(stretch, fixedDesignWidth(stretch) + qMax(0, viewport()->width() - total));
        return;
    }
    const QVector<GridColumn>& columns = m_model->columns();
    int designTotal = 0;
    int lastShown = -1;
    int stretch = -1;
    for (int c = 0; c < columns.size(); ++c) {
        if (!isColumnHidden(c)) {
            designTotal += scaledWidth(c);
            lastShown = c;
            if (columns.at(c).stretch && stretch < 0)
                stretch = c;
        }
    }
    const int available = viewport()->width();
    // With no shown columns or no viewport width yet, the current widths stay as they are.
    if (designTotal <= 0 || available <= 0)
        return;
    QVector<int> widths(columns.size(), 0);
    QVector<int> least(columns.size(), 0);
    int leastTotal = 0;
    for (int c = 0; c <= lastShown; ++c) {
        if (isColumnHidden(c))
            continue;
        // A title never asks for more than twice its column's scaled width.
        least[c] = qMin(leastWidth(c), scaledWidth(c) * 2);
        leastTotal += least[c];
    }
    if (stretch >= 0 && leastTotal <= available) {
        // Every title whole first; then the stretching column up to its sample, the others up to their design
        // widths in proportion, and what is still left to the stretching column.
        QVector<int> wanted(columns.size(), 0);
        int othersWant = 0;
        for (int c = 0; c <= lastShown; ++c) {
            if (isColumnHidden(c))
                continue;
            wanted[c] = qMax(least[c], scaledWidth(c));
            if (c == stretch)
                wanted[c] = qMax(wanted[c], sampleWidth(c));
            else
                othersWant += wanted[c] - least[c];
            widths[c] = least[c];
        }
        // Example: 400 pixels, stretching A (least 50, scaled 80, sample 200) and B (least 60,
        // scaled 100). The leasts use 110, A grows by 150 to 200, B grows by 40 to 100, and A
        // takes the last 100, ending at 300.
        int room = available - leastTotal;
        const int toStretch = qMin(room, wanted[stretch] - least[stretch]);
        widths[stretch] += toStretch;
        room -= toStretch;
        const int toOthers = qMin(room, othersWant);
        for (int c = 0; c <= lastShown; ++c) {
            if (c != stretch && !isColumnHidden(c) && othersWant > 0)
                widths[c] += int(qint64(wanted[c] - least[c]) * toOthers / othersWant);
        }
        int used = 0;
        for (int c = 0; c <= lastShown; ++c)
            used += widths[c];
        widths[stretch] += available - used; // what is left and what rounding leaves
        for (int c = 0; c <= lastShown; ++c) {
            if (!isColumnHidden(c))
                setColumnWidth(c, qMax(8, widths[c]));
        }
        return;
    }
    // Scale the design widths of the shown columns, but let every title show whole where the width allows: what
    // a narrow column needs is taken from the others in proportion to what they can spare.
    int shortfall = 0;
    int spare = 0;
    for (int c = 0; c <= lastShown; ++c) {
        if (isColumnHidden(c))
            continue;
        // Example: a 300-pixel viewport with two design widths of 200 gives 150 each. If the first
        // needs 180, it takes 180, and the 30 pixels come out of the second's 100 to spare,
        // leaving it 120.
        widths[c] = scaledWidth(c) * available / designTotal;
        // This cap uses twice the proportional width, not twice the design width as above.
        least[c] = qMin(leastWidth(c), widths[c] * 2);
        if (widths[c] < least[c]) {
            shortfall += least[c] - widths[c];
            widths[c] = least[c];
        } else {
            spare += widths[c] - least[c];
        }
    }
    const int taken = qMin(shortfall, spare);
    int used = 0;
    for (int c = 0; c <= lastShown; ++c) {
        if (isColumnHidden(c))
            continue;
        if (spare > 0 && widths[c] > least[c])
            widths[c] -= int(qint64(widths[c] - least[c]) * taken / spare);
        // The last column takes what rounding leaves.
        const int width = c < lastShown ? widths[c] : available - used;
        setColumnWidth(c, qMax(8, width));
        used += width;
    }
}

int DataGrid::sampleWidth(int column) const
{
    const QString& sample = m_model->columns().at(column).widthSample;
    // An empty sample asks for nothing. Otherwise the sample's text width is used, plus 8 pixels
    // of padding.
    return sample.isEmpty() ? 0 : fontMetrics().horizontalAdvance(sample) + 8;
}

int DataGrid::leastWidth(int column) const
{
    int width = m_header->titleWidthHint(column);
    const GridColumn& title = m_model->columns().at(column);
    if (m_footerVisible && title.footer == GridColumn::Footer::Sum) {
        // A sum of two digits at least shows whole in the bold footer, whatever the title needs.
        const QString text = footerText(column);
        QFont bold = font();
        bold.setBold(true);
        // Example: a sum of 7 is measured as "00", and 12345 as "00000", each in the bold font
        // plus 8 pixels.
        width = qMax(width, QFontMetrics(bold).horizontalAdvance(QString(qMax(2, int(text.size())), u'0')) + 8);
    }
    return width;
}

int DataGrid::fittingWidth() const
{
    if (!m_model)
        return 0;
    // This counts the frame on both sides and always includes room for a vertical scroll bar.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        if (m_sizing == ColumnSizing::Fixed)
            width += columnWidth(c);
        else
            width += qMax(leastWidth(c), m_model->columns().at(c).stretch ? sampleWidth(c) : 0);
    }
    return width;
}

int DataGrid::scaledWidth(int column) const
{
    // Rounded to the nearest pixel: a design width of 100 at a factor of 1.25 gives 125.
    return int(std::lround(m_model->columns().at(column).width * m_scale));
}

bool DataGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_model) {
        // Only a text that does not fit its cell is shown in full as a tip.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const QString text = m_model->displayText(index.row(), index.column());
            // Six pixels are left for the cell's margins when deciding whether the text fits.
            const int room = visualRect(index).width() - 6;
            QStringList tip;
            if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > room)
                tip << text;
            // The row's note and the cell's note are added after the full text, each on its own
            // line.
            for (const QString& note : {m_model->rowNote(index.row()), m_model->cellNote(index.row(), index.column())}) {
                if (!note.isEmpty())
                    tip << note;
            }
            if (!tip.isEmpty()) {
                // The cell's rectangle is passed, so the tip hides once the pointer leaves that
                // cell.
                QToolTip::showText(help->globalPos(), tip.join(QLatin1Char('\n')), viewport(), visualRect(index));
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        // This is returned even when there is no tip, so the base view does not show a tip of its
        // own.
        return true;
    }
    return QTableView::viewportEvent(event);
}
