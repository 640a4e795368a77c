#pragma once

#include <QTableView>

class DataGrid;
class GridHeader;

// The fixed leading columns of a DataGrid: a second view of the same model and selection laid over the grid's left
// edge, showing only those columns with their titles, so they stay in place while the grid scrolls sideways. It
// follows the grid's rows, widths, colours and vertical scrolling; clicks on it act on the grid.
class FixedColumnsView : public QTableView
{
    Q_OBJECT
public:
    explicit FixedColumnsView(DataGrid* grid);

    // After the grid was bound or its fixed columns changed.
    void rebind();
    void followTitleStyle();
    // Over the grid's titles and rows, left of the scrolled columns.
    void place();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void followWidths();

    DataGrid* m_grid;
    GridHeader* m_header;
};
