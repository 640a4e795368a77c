#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

#include <functional>

// A cell of one of the tables below: no object of its own, no children, a text a screen reader cannot change.
class TableCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
};

// What the program's own tables share for a screen reader (the member lists, the rank matrix): the table interface
// beside the widget's, the cells' interfaces kept by a key of their place and dropped when the table changes, no
// caption or summary, and no columns selected or unselected.
class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TableAccessible(QWidget* table) : QAccessibleWidget(table, QAccessible::Table) {}
    ~TableAccessible() override { clearCells(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { clearCells(); }

protected:
    // The cell at (a, b), made by `make` and registered the first time it is asked for.
    QAccessibleInterface* cachedCell(int a, int b, const std::function<QAccessibleInterface*()>& make) const
    {
        const quint64 key = quint64(quint32(a)) << 32 | quint32(b);
        auto found = m_cells.constFind(key);
        if (found != m_cells.constEnd())
            return QAccessible::accessibleInterface(*found);
        QAccessibleInterface* cell = make();
        m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    void clearCells()
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

private:
    mutable QHash<quint64, QAccessible::Id> m_cells;
};
