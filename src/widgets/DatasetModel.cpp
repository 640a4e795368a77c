/*
 * Presents a Dataset as a Qt table model: rows follow the dataset's record count and each
 * GridColumn is bound to a field index resolved on every reset. The dataset's changed signal
 * drives updates: a value change repaints all cells, any other content change resets the model,
 * and a current-row move is ignored. Reads share rawValue; writes pass setData's checks and the
 * cell check before reaching the dataset.
 */
#include "widgets/DatasetModel.h"

#include <QDate>
#include <QLocale>

DatasetModel::DatasetModel(Dataset* dataset, QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_columns(std::move(columns))
{
    connect(m_dataset, &Dataset::changed, this, &DatasetModel::onDatasetChanged);
    // Called once here so the row count and field indexes are filled before any view asks.
    onDatasetChanged(Dataset::Change::Content);
}

void DatasetModel::onDatasetChanged(Dataset::Change change)
{
    if (change == Dataset::Change::Row)
        return; // a move of the current row is the view's business
    if (change == Dataset::Change::Value) {
        // dataChanged instead of a reset keeps the view's current cell and selection; with no rows
        // index(0,0) would be invalid, hence the guard.
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    m_rows = m_dataset->recordCount();
    // A field index of -1 (no such field) makes the column read empty and never editable.
    m_fieldIndexes.clear();
    for (const GridColumn& column : m_columns)
        m_fieldIndexes.append(m_dataset->fieldIndex(column.field));
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::rawValue(int row, int column) const
{
    const int field = m_fieldIndexes.value(column, -1);
    // The row is checked against the dataset's live count rather than m_rows, so a read between a
    // dataset change and the reset stays within it.
    if (field < 0 || row < 0 || row >= m_dataset->recordCount())
        return {};
    return m_dataset->valueAt(row, field);
}

QString DatasetModel::displayText(int row, int column) const
{
    const QVariant value = rawValue(row, column);
    if (value.isNull())
        return {};
    switch (m_columns.at(column).kind) {
    case GridColumn::Kind::Date: {
        // A value that does not parse as an ISO date is shown as stored; a check box column shows
        // no text, its state going out through CheckStateRole.
        const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
        return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : value.toString();
    }
    case GridColumn::Kind::CheckBox:
        return {};
    case GridColumn::Kind::Text:
    case GridColumn::Kind::Integer:
        break;
    }
    return value.toString();
}

void DatasetModel::setRowNote(RowNote note)
{
    m_rowNote = std::move(note);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

qint64 DatasetModel::sumOf(const QString& field) const
{
    const int index = m_dataset->fieldIndex(field);
    if (index < 0)
        return 0;
    qint64 sum = 0;
    // Each value goes through toLongLong, so null or non-numeric values add 0.
    for (int row = 0; row < m_dataset->recordCount(); ++row)
        sum += m_dataset->valueAt(row, index).toLongLong();
    return sum;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn& column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return rawValue(index.row(), index.column()).toString();
    case Qt::ToolTipRole:
        return QVariant(); // the grid shows tips only for texts that do not fit, and the rows' notes
    case Qt::AccessibleDescriptionRole: {
        // Row note first, then the cell note; empty ones are dropped, the rest joined by line
        // breaks, and with neither the role is an invalid variant.
        QStringList notes{rowNote(index.row()), cellNote(index.row(), index.column())};
        notes.removeAll(QString());
        return notes.isEmpty() ? QVariant() : QVariant(notes.join(QLatin1Char('\n')));
    }
    case Qt::AccessibleTextRole:
        // A screen reader gets words for the painted check boxes.
        if (column.kind == GridColumn::Kind::CheckBox)
            return rawValue(index.row(), index.column()).toLongLong() != 0 ? QStringLiteral("Да")
                                                                           : QStringLiteral("Нет");
        return {};
    case Qt::CheckStateRole:
        if (column.kind == GridColumn::Kind::CheckBox)
            return rawValue(index.row(), index.column()).toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case RawValueRole:
        return rawValue(index.row(), index.column());
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    const GridColumn& column = m_columns.at(section);
    if (role == Qt::DisplayRole)
        return column.title;
    if (role != Qt::AccessibleTextRole)
        return {};
    // The title "Sum|Tax" reads as "Sum, Tax".
    QString text =
        column.hasTwoLevels() ? column.upperTitle() + QStringLiteral(", ") + column.lowerTitle() : column.title;
    // The painted sort marker, in words.
    if (m_markers && m_markers->marker(section) != SortMarker::None) {
        // The marker is compared with the one set as descending, so either marker can mean
        // descending; the position in the sort order is added only when more than one column is
        // marked.
        text += m_markers->marker(section) == m_descending ? QStringLiteral(", сортировка по убыванию")
                                                           : QStringLiteral(", сортировка по возрастанию");
        if (m_markers->markedCount() > 1)
            text += QStringLiteral(", номер %1").arg(m_markers->sortIndex(section));
    }
    return text;
}

void DatasetModel::setSortMarkers(const SortMarkers* markers, SortMarker descending)
{
    m_markers = markers;
    m_descending = descending;
    sortMarkersChanged();
}

void DatasetModel::sortMarkersChanged()
{
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

bool DatasetModel::isEditable(int column) const
{
    // Fixed columns, check boxes, columns without a field and every column of a read-only dataset
    // are not editable, whatever the column's editable flag says.
    return column >= m_fixedColumns && column < m_columns.size() && m_columns.at(column).editable &&
           m_columns.at(column).kind != GridColumn::Kind::CheckBox && m_fieldIndexes.value(column, -1) >= 0 &&
           m_dataset->isWritable();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return isEditable(index.column()) ? flags | Qt::ItemIsEditable : flags;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows || !isEditable(index.column()))
        return false;
    QVariant typed = value;
    // Text is trimmed; empty text becomes a null value, and an Integer column refuses text
    // toLongLong cannot read, such as "1,5".
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            typed = QVariant();
        } else if (m_columns.at(index.column()).kind == GridColumn::Kind::Integer) {
            bool ok = false;
            typed = text.toLongLong(&ok);
            if (!ok)
                return false;
        }
    }
    const QVariant old = rawValue(index.row(), index.column());
    // Values compare as text, so an old 5 and a typed "5" count as unchanged and return true
    // without the check or a write; two nulls do too.
    if (old.isNull() == typed.isNull() && (typed.isNull() || old.toString() == typed.toString()))
        return true;
    // The check gets a 1-based record number: row 0 is passed as 1.
    if (m_check && !m_check(index.row() + 1, index.column(), typed))
        return false;
    m_dataset->setValueAt(index.row(), m_fieldIndexes.at(index.column()), typed);
    return true;
}
