// DataGrid: editing, keys, fixed columns and the sort keys.

#include "widgets/DataGrid.h"

#include "widgets/DesignScale.h"
#include "widgets/FixedColumnsView.h"
#include "widgets/GridDelegate.h"
#include "widgets/GridFooter.h"
#include "widgets/GridHeader.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

void DataGrid::setDescendingMarker(SortMarker marker)
{
    m_descending = marker;
    if (m_model)
        m_model->setSortMarkers(&m_markers, marker);
}

void DataGrid::clickTitle(int column, Qt::KeyboardModifiers modifiers)
{
    onTitleClicked(column, modifiers);
}

void DataGrid::setCellCheck(CellCheck check)
{
    m_check = std::move(check);
    if (m_model)
        m_model->setCellCheck(m_check);
}

bool DataGrid::isEditingGrid() const
{
    if (!m_model || !m_dataset || !m_dataset->isWritable())
        return false;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->isEditable(c))
            return true;
    }
    return false;
}

QLineEdit* DataGrid::editor() const
{
    QLineEdit* open = m_delegate->openEditor();
    return open && state() == EditingState ? open : nullptr;
}

bool DataGrid::isEditing() const
{
    return editor() != nullptr;
}

bool DataGrid::commitEdit()
{
    QLineEdit* open = editor();
    if (!open || !m_delegate->editorIndex().isValid())
        return true;
    return m_delegate->commit(open, m_delegate->editorIndex());
}

void DataGrid::setCurrentCell(int row, int column)
{
    if (!m_model)
        return;
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid())
        return;
    const QItemSelectionModel::SelectionFlags rows =
        selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rows);
    scrollTo(index);
}

void DataGrid::updateEditMode()
{
    const bool editing = isEditingGrid();
    setSelectionBehavior(editing ? SelectItems : SelectRows);
    if (m_fixedView)
        m_fixedView->setSelectionBehavior(selectionBehavior());
    if (!editing && state() == EditingState) {
        if (QLineEdit* open = m_delegate->openEditor())
            closeEditor(open, QAbstractItemDelegate::NoHint);
    }
}

void DataGrid::openEditor()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !m_model->isEditable(current.column()))
        return;
    // The editor takes the focus: it opens only while the grid has it, else when the grid gets it.
    QWidget* focus = QApplication::focusWidget();
    if (focus != this && !(focus && isAncestorOf(focus)))
        return;
    if (QLineEdit* open = editor(); open && m_delegate->editorIndex() == current) {
        // Back in the grid: the typing replaces the value again.
        if (!open->hasFocus()) {
            open->setFocus();
            open->selectAll();
        }
        return;
    }
    edit(current);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The table writes the editor of the previous cell and closes it.
    QTableView::currentChanged(current, previous);
    if (!isEditingGrid() || !current.isValid())
        return;
    if (current.column() < m_fixedCount && m_fixedCount < m_model->columnCount()) {
        // A click on a fixed column picks its row.
        setCurrentCell(current.row(), m_fixedCount);
        return;
    }
    openEditor();
}

void DataGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (isEditingGrid())
        openEditor();
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex index = QTableView::moveCursor(cursorAction, modifiers);
    // The fixed columns are no place for the cursor of an editing grid.
    if (index.isValid() && index.column() < m_fixedCount && m_fixedCount < m_model->columnCount() &&
        isEditingGrid())
        index = m_model->index(index.row(), m_fixedCount);
    return index;
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_F3 && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
        const int column = currentIndex().isValid() ? currentIndex().column() : -1;
        if (column >= 0 && m_markers.isSortable(column))
            clickTitle(column, modifiers);
        event->accept();
        return;
    }
    if (isEditingGrid()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (commitEdit() && currentIndex().row() + 1 < m_model->rowCount())
                setCurrentCell(currentIndex().row() + 1, currentIndex().column());
            event->accept();
            return;
        }
        // A typed character goes to the cell's editor; no search by first letters in an editing grid.
        if (!event->text().isEmpty() && event->text().at(0).isPrint() && !(modifiers & Qt::ControlModifier)) {
            openEditor();
            if (QLineEdit* open = editor()) {
                QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
                QApplication::sendEvent(open, &copy);
            }
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// The validator of an Integer cell drops what is not a digit without a word, which turns "1,5" into 15: such a key
// or paste is refused here instead, the typing taken back (so that what follows starts a new value) and told.
bool DataGrid::refuseNonDigits(QLineEdit* editor, QKeyEvent* event)
{
    const QModelIndex cell = m_delegate->editorIndex();
    if (!cell.isValid() || m_model->columns().value(cell.column()).kind != GridColumn::Kind::Integer)
        return false;
    const bool paste = event->matches(QKeySequence::Paste);
    QString typed;
    if (paste && QGuiApplication::clipboard())
        typed = QGuiApplication::clipboard()->text().trimmed();
    else if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    if (std::all_of(typed.cbegin(), typed.cend(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; })) {
        if (!paste)
            return false;
        editor->insert(typed); // without the line break a copied cell brings along
        return true;
    }
    m_delegate->setEditorData(editor, cell);
    emit inputRefused(cell.column());
    return true;
}

bool DataGrid::editorKeyPress(QLineEdit* editor, QKeyEvent* event)
{
    if (refuseNonDigits(editor, event))
        return true;
    const int key = event->key();
    const bool whole = editor->hasSelectedText() && editor->selectedText() == editor->text();
    bool toGrid = false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F3:
        toGrid = true;
        break;
    case Qt::Key_Left:
        toGrid = whole || (!editor->hasSelectedText() && editor->cursorPosition() == 0);
        break;
    case Qt::Key_Right:
        toGrid = whole || (!editor->hasSelectedText() && editor->cursorPosition() == editor->text().size());
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        leaveGrid(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Escape:
        // Takes back the typing; with nothing typed the key goes on to the window (a dialog closes).
        if (editor->text() != m_delegate->editorIndex().data(Qt::EditRole).toString()) {
            m_delegate->setEditorData(editor, m_delegate->editorIndex());
            return true;
        }
        return false;
    default:
        break;
    }
    if (!toGrid)
        return false;
    // Through the grid's event filters, as if the grid itself had the key.
    QKeyEvent copy(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
    QApplication::sendEvent(this, &copy);
    return true;
}

void DataGrid::editorFocusOut(QFocusEvent* event)
{
    // A window that is merely deactivated (a message box, another program) keeps the typing for later.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    commitEdit();
}

void DataGrid::leaveGrid(bool forward)
{
    commitEdit();
    QWidget* next = forward ? nextInFocusChain() : previousInFocusChain();
    while (next && next != this) {
        if (!isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !next->focusProxy()) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    }
}

void DataGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_scale = DesignScale::factor(font());
        setDesignWidths();
        fitColumns();
    }
}

void DataGrid::setFixedColumns(int count)
{
    m_fixedCount = qMax(0, count);
    if (m_model)
        m_model->setFixedColumns(m_fixedCount);
    if (m_fixedCount > 0 && !m_fixedView) {
        m_fixedView = new FixedColumnsView(this);
        m_fixedView->setPalette(palette());
        m_fixedView->followTitleStyle();
    }
    if (m_fixedView) {
        m_fixedView->setVisible(m_fixedCount > 0);
        m_fixedView->rebind();
    }
    // Sideways by pixels, so that a column scrolls in right beside the fixed ones.
    setHorizontalScrollMode(m_fixedCount > 0 ? ScrollPerPixel : ScrollPerItem);
    m_footer->setFixedColumns(m_fixedCount);
    updateEditMode();
    updateGeometries();
}

QTableView* DataGrid::fixedView() const
{
    return m_fixedView;
}

int DataGrid::fixedWidth() const
{
    int width = 0;
    for (int c = 0; c < m_fixedCount && c < horizontalHeader()->count(); ++c) {
        if (!isColumnHidden(c))
            width += columnWidth(c);
    }
    return width;
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (m_fixedCount <= 0 || !index.isValid() || index.column() < m_fixedCount)
        return;
    // A cell scrolled in under the fixed columns is brought out beside them.
    const int hidden = fixedWidth() - columnViewportPosition(index.column());
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}
