#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class DataGrid;
class QLineEdit;

// Paints the data cells of a DataGrid: the background the grid's cell callback gives, the highlight over it on the
// selected row, one line of text in black or white, whichever reads better on that background, and boolean fields
// as a centred, read-only check box. Edits the editable cells with a line edit (digits only in an Integer column)
// that stays open: keys and the focus leaving it go to the grid, never closing it.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // `parent` defaults to the grid; the grid's fixed columns paint with a delegate of their own.
    explicit GridDelegate(DataGrid* grid, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Writes the editor's text to the model through the cell check; refused, the editor shows the stored value again.
    bool commit(QWidget* editor, const QModelIndex& index) const;
    bool isCommitting() const { return m_committing; }
    QLineEdit* openEditor() const;
    QModelIndex editorIndex() const { return m_editorIndex; }

    // Black or white, whichever has the greater contrast with `background` (relative luminance).
    static QColor textColorOn(const QColor& background);
    // `color` moved by `share` (0 … 1) of the way toward `toward`.
    static QColor mixed(const QColor& color, const QColor& toward, double share);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void paintFocusFrame(QPainter* painter, const QRect& rect, const QModelIndex& index, const QColor& fill) const;

    DataGrid* m_grid;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
    mutable bool m_committing = false;
};
