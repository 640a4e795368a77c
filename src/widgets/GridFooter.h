#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QWidget>

// The footer row of a DataGrid: one cell under each column, following the columns' widths and the sideways
// scrolling through the grid's title header (the fixed leading columns' cells stay in place). A screen reader finds
// it as "Итоги" with one child for each cell that shows a text, named by that text (a sum with its column's title).
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    struct Cell
    {
        QString text;
        Qt::Alignment alignment = Qt::AlignCenter;
        QString label{}; // what the number counts, for a screen reader: the column's title
    };

    GridFooter(QHeaderView* header, QWidget* parent);

    void setCells(const QVector<Cell>& cells);
    QString text(int column) const { return m_cells.value(column).text; }
    const QVector<Cell>& cells() const { return m_cells; }
    void setFixedColumns(int count);
    // In this widget's coordinates; null for a hidden column.
    QRect cellRect(int column) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintCell(QPainter& painter, int column) const;
    // The last column a text reaches over; whether a column's right line shows (no text runs on across it).
    int spanEnd(int column) const;
    bool lineAfter(int column) const;
    QRect textArea(int column) const;

    QPointer<QHeaderView> m_header;
    QVector<Cell> m_cells;
    int m_fixedCount = 0;
};
