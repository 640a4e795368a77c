#pragma once

#include "store/Dataset.h"
#include "widgets/SortMarkers.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

#include <functional>

// One column of a grid bound to a dataset. A title "Upper|Lower" has two levels: neighbouring columns with the same
// upper part share one upper title.
struct GridColumn
{
    enum class Kind
    {
        Text,
        Date,
        CheckBox,
        Integer // shown as text; typed in with digits only (no sign, no fraction)
    };
    enum class Footer
    {
        None,
        Text,
        Sum
    };
    QString field;
    QString title;
    int width = 64; // at 96 dots per inch
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Kind kind = Kind::Text;
    bool sortable = false;      // the title acts as a button that moves the column's sort marker
    bool verticalTitle = false; // the (lower) title is written turned by 90 degrees, reading upwards
    bool editable = false;      // typed into when the dataset can be written (existing rows only)
    // In a grid that fills its width: the column that takes the room first, until `widthSample` (a long value, in
    // the grid's font) shows whole; what is left over then goes to the others in proportion to their widths. In a
    // grid of fixed widths: the column that takes what room the others leave.
    bool stretch = false;
    QString widthSample{};
    Footer footer = Footer::None;
    QString footerText{};  // Footer::Text
    QString footerField{}; // Footer::Sum: the dataset field summed over all rows
    Qt::Alignment footerAlignment = Qt::AlignCenter;

    bool hasTwoLevels() const { return title.contains(QLatin1Char('|')); }
    QString upperTitle() const { return hasTwoLevels() ? title.section(QLatin1Char('|'), 0, 0) : QString(); }
    QString lowerTitle() const { return hasTwoLevels() ? title.section(QLatin1Char('|'), 1) : title; }
};

// Shows the rows of a dataset; reset whenever the dataset's content changes. Editable columns of a writable dataset
// take typed values through setData: each passes the cell check first and is then written to the dataset.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The raw stored value of a cell, for sorting and tests.
    static constexpr int RawValueRole = Qt::UserRole + 1;
    // Asked with a typed value (null for an emptied cell) before it is written; false refuses it and the old value
    // stays. recNo is 1 for the first row in the current order; the hook shows its own message.
    using CellCheck = std::function<bool(int recNo, int column, const QVariant& value)>;
    // A note on a row (row 0-based in the current order), empty for most: the grid shows such a row muted with the
    // note as its tip, and a screen reader hears the note with each of its cells.
    using RowNote = std::function<QString(int row)>;
    // A note on one cell (a damaged value, say): the grid shows it as the cell's tip and a screen reader hears it.
    using CellNote = std::function<QString(int row, int column)>;

    DatasetModel(Dataset* dataset, QVector<GridColumn> columns, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    const QVector<GridColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes an edited cell: a text as typed (an Integer column's digits), or a value. An unchanged value is taken
    // without asking the check; a refused one returns false and changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void setCellCheck(CellCheck check) { m_check = std::move(check); }
    void setRowNote(RowNote note);
    QString rowNote(int row) const { return m_rowNote ? m_rowNote(row) : QString(); }
    void setCellNote(CellNote note) { m_cellNote = std::move(note); }
    QString cellNote(int row, int column) const { return m_cellNote ? m_cellNote(row, column) : QString(); }
    // The first `count` columns are never edited (the grid's fixed columns).
    void setFixedColumns(int count) { m_fixedColumns = count; }
    bool isEditable(int column) const;
    // The sort state a screen reader hears with each title; `descending` is the marker that sorts descending.
    void setSortMarkers(const SortMarkers* markers, SortMarker descending);
    void sortMarkersChanged();

    QString displayText(int row, int column) const;
    // The integer sum of a field over all rows; 0 when the dataset is empty, closed or has no such field.
    qint64 sumOf(const QString& field) const;

private:
    void onDatasetChanged(Dataset::Change change);
    QVariant rawValue(int row, int column) const;

    Dataset* m_dataset;
    RowNote m_rowNote;
    CellNote m_cellNote;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIndexes; // column -> field index in the dataset's current result
    int m_rows = 0;
    CellCheck m_check;
    int m_fixedColumns = 0;
    const SortMarkers* m_markers = nullptr;
    SortMarker m_descending = SortMarker::Down;
};
