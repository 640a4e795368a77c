#include "widgets/GridDelegate.h"

#include "platform/ErrorDisplay.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <cmath>

namespace {

constexpr int TextMargin = 3;

} // namespace

GridDelegate::GridDelegate(DataGrid* grid, QObject* parent) : QStyledItemDelegate(parent ? parent : grid), m_grid(grid)
{
}

QColor GridDelegate::textColorOn(const QColor& background)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = background.toRgb();
    const double luminance = 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    // Contrast ratios (L1 + 0.05) / (L2 + 0.05) against black and against white.
    return (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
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
        focus.rect = opt.rect.adjusted(1, 1, -1, -1);
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, opt.widget);
    }
    painter->restore();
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
