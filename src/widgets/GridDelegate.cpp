#include "widgets/GridDelegate.h"

#include "platform/ErrorDisplay.h"
#include "widgets/DataGrid.h"
#include "widgets/ThemeColors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>


namespace {

constexpr int TextMargin = 3;

} // namespace

GridDelegate::GridDelegate(DataGrid* grid, QObject* parent) : QStyledItemDelegate(parent ? parent : grid), m_grid(grid)
{
}

QColor GridDelegate::textColorOn(const QColor& background)
{
    return ThemeColors::textColorOn(background);
}

QColor GridDelegate::mixed(const QColor& color, const QColor& toward, double share)
{
    return QColor::fromRgbF(float(color.redF() + (toward.redF() - color.redF()) * share),
                            float(color.greenF() + (toward.greenF() - color.greenF()) * share),
                            float(color.blueF() + (toward.blueF() - color.blueF()) * share));
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group = opt.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;

    painter->save();
    const QColor background = m_grid->cellBackground(index.row(), index.column());
    painter->fillRect(opt.rect, background);
    if (selected)
        painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));

    const auto* model = m_grid->datasetModel();
    const bool checkBox = model && index.column() < model->columns().size() &&
                          model->columns().at(index.column()).kind == GridColumn::Kind::CheckBox;
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    if (checkBox) {
        QStyleOptionButton box;
        box.initFrom(opt.widget);
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &box, opt.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &box, opt.widget);
        box.rect =
            QRect(opt.rect.left() + (opt.rect.width() - w) / 2, opt.rect.top() + (opt.rect.height() - h) / 2, w, h);
        box.state = QStyle::State_Enabled | QStyle::State_ReadOnly;
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
    } else if (!opt.text.isEmpty()) {
        const QRect textRect = opt.rect.adjusted(TextMargin, 0, -TextMargin, 0);
        // A row with a note is muted: italic, its text a quarter of the way to the background, which keeps it
        // readable on any row colour.
        const bool muted = model && !model->rowNote(index.row()).isEmpty();
        QFont font = opt.font;
        font.setItalic(muted);
        painter->setFont(font);
        QColor pen = selected ? opt.palette.color(group, QPalette::HighlightedText) : textColorOn(background);
        if (muted && !selected)
            pen = mixed(pen, background, 0.25);
        painter->setPen(pen);
        const Qt::Alignment alignment = (opt.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        // A text cut down to the ellipsis alone says less than its clipped beginning.
        QString shown = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width());
        if (shown == QStringLiteral("…"))
            shown = opt.text;
        painter->drawText(textRect, int(alignment), shown);
    }
    // Where the keys act (F3 sorts by this column), in a list that selects whole rows.
    if (opt.state.testFlag(QStyle::State_HasFocus) && m_grid->selectionBehavior() == QAbstractItemView::SelectRows) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = opt.rect.adjusted(2, 2, -2, -2); // inside the row's frame
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, opt.widget);
    }
    paintFocusFrame(painter, opt.rect, index, selected ? opt.palette.color(group, QPalette::Highlight) : background);
    painter->restore();
}

// The grid with the focus frames its current row (its current cell in a grid of cells) with two pixels in black or
// white, whichever stands out from the cell's fill: a dotted pixel on the highlight or a pale row is easily missed.
void GridDelegate::paintFocusFrame(QPainter* painter, const QRect& rect, const QModelIndex& index,
                                   const QColor& fill) const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.row() != index.row() || !m_grid->hasKeyboardFocus())
        return;
    const bool wholeRow = m_grid->selectionBehavior() == QAbstractItemView::SelectRows;
    if (!wholeRow && current.column() != index.column())
        return;
    const QHeaderView* header = m_grid->horizontalHeader();
    int first = -1;
    int last = -1;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        if (first < 0)
            first = logical;
        last = logical;
    }
    const bool leftEdge = !wholeRow || index.column() == first;
    const bool rightEdge = !wholeRow || index.column() == last;
    constexpr int Width = 2;
    const QColor color = textColorOn(fill);
    painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), Width), color);
    painter->fillRect(QRect(rect.left(), rect.bottom() - Width + 1, rect.width(), Width), color);
    if (leftEdge)
        painter->fillRect(QRect(rect.left(), rect.top(), Width, rect.height()), color);
    if (rightEdge)
        painter->fillRect(QRect(rect.right() - Width + 1, rect.top(), Width, rect.height()), color);
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    return QSize(opt.fontMetrics.horizontalAdvance(opt.text) + 2 * TextMargin, opt.fontMetrics.height() + 6);
}

bool GridDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    return false; // read-only: a click on a check box changes nothing
}

// The editor leaves the cell's edge free for the focus frame.
void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& /*index*/) const
{
    editor->setGeometry(option.rect.adjusted(2, 2, -2, -2));
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    const auto* model = m_grid->datasetModel();
    if (model && index.column() < model->columns().size()) {
        const GridColumn& column = model->columns().at(index.column());
        editor->setAlignment((column.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        editor->setAccessibleName(
            column.hasTwoLevels() ? column.upperTitle() + QStringLiteral(", ") + column.lowerTitle() : column.title);
        // Scores are whole and not negative: a sign, a point or a letter cannot be typed.
        if (column.kind == GridColumn::Kind::Integer)
            editor->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), editor));
    }
    // The cell's colour and a text colour that reads on it, as when painted.
    QPalette pal = editor->palette();
    const QColor background = m_grid->cellBackground(index.row(), index.column());
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::Text, textColorOn(background));
    editor->setPalette(pal);
    editor->installEventFilter(const_cast<GridDelegate*>(this));
    m_editor = editor;
    m_editorIndex = index;
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
        edit->selectAll(); // typing replaces the value
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    commit(editor, index);
}

bool GridDelegate::commit(QWidget* editor, const QModelIndex& index) const
{
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(editor);
    if (!edit || !index.isValid() || m_committing)
        return false;
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    const QPersistentModelIndex cell(index);
    bool written = false;
    m_committing = true;
    // An error of the store is shown, and the typed value goes the way of a refused one.
    ErrorDisplay::run(m_grid, [&] { written = model->setData(cell, edit->text(), Qt::EditRole); });
    m_committing = false;
    if (!written && edit && cell.isValid())
        setEditorData(edit, cell);
    return written;
}

QLineEdit* GridDelegate::openEditor() const
{
    return m_editor;
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (!editor || editor != m_editor)
        return QStyledItemDelegate::eventFilter(object, event);
    // Never the base class's handling: it closes the editor on Enter, Escape, Tab and on leaving it.
    switch (event->type()) {
    case QEvent::KeyPress:
        return m_grid->editorKeyPress(editor, static_cast<QKeyEvent*>(event));
    case QEvent::FocusOut:
        m_grid->editorFocusOut(static_cast<QFocusEvent*>(event));
        return false;
    default:
        return false;
    }
}
