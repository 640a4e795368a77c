#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QPainter;

// One bubble: its centre in axis values, its radius in axis units, the text of its mark and its fill colour (an
// invalid colour takes the default palette's colour for the order in which the point was added).
struct BubblePoint
{
    double x = 0;
    double y = 0;
    double radius = 0;
    QString text;
    QColor color;
};

// A bubble chart painted with QPainter. X values belong to the top axis, Y values to the left axis, whose values
// grow downwards; the bottom and right sides of the plot carry no scale. Both ranges follow the points (bubbles
// whole, radius included) and are rounded out to tick steps of 1, 2, 2.5 or 5 × 10^k. A bubble's radius is in
// axis units on each axis, so with different scales it is an ellipse. It is filled with the point's colour at
// 40 % transparency.
//
// Every point has a bold text mark joined to its bubble by a leader line, by default straight above the bubble
// (below it when it would rise above the plot). The user moves a mark by dragging it with the mouse, or from the
// keyboard: Page Down / Page Up select the next / previous mark, the arrow keys move the selected one by 5 pixels
// (with Shift by 1), Home puts it back in its place. A moved mark keeps its place relative to its bubble until
// clear().
//
// A screen reader sees a chart (named by accessibleName(), else "Диаграмма") with one item per point, reading
// pointDescription(); the description of the chart holds the same lines.
class BubbleChart : public QWidget
{
    Q_OBJECT
public:
    // The ticks of one axis, from its first value to its last; the first and last are the axis ends.
    struct Ticks
    {
        QVector<double> values;
        QStringList labels;
    };

    explicit BubbleChart(QWidget* parent = nullptr);

    void setTopAxisTitle(const QString& title)
    {
        m_topTitle = title;
        invalidate();
    }
    QString topAxisTitle() const { return m_topTitle; }
    void setLeftAxisTitle(const QString& title)
    {
        m_leftTitle = title;
        invalidate();
    }
    QString leftAxisTitle() const { return m_leftTitle; }

    // Removes every point and forgets where their marks were moved.
    void clear();
    // Points are kept in ascending X; a point with an X already present goes after the ones it equals.
    void addPoint(const BubblePoint& point);
    int pointCount() const { return int(m_entries.size()); }
    const BubblePoint& point(int index) const;
    // "<text>, X: <x>, Y: <y>" with two decimals in the user's locale.
    QString pointDescription(int index) const;

    // A fixed palette of 15 distinct colours (no white), repeated for higher indexes.
    static QColor defaultColor(int index);

    // Where things are drawn at the current size, in widget coordinates.
    QRect markRect(int index) const;
    QPointF toPixel(double x, double y) const { return geometry().map(x, y); }
    QRectF plotRect() const { return geometry().plot; }
    Ticks topAxisTicks() const { return geometry().x; }
    Ticks leftAxisTicks() const { return geometry().y; }

    // The mark that the keyboard moves; -1 for none.
    int selectedMark() const { return m_selected; }
    void setSelectedMark(int index);

    // The whole chart at its current size, marks where they stand, without the selection frame and in the light
    // palette whatever the desktop's: the picture goes onto paper and into workbooks.
    QImage renderImage() const;
    static QPalette lightPalette();
    // renderImage() as a BMP file.
    bool saveToBmp(const QString& path) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(200, 150); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Entry
    {
        BubblePoint point;
        QPoint markOffset; // from the mark's default place, in pixels
    };

public:
    // Where a point is drawn at the current size.
    struct Placed
    {
        QPointF center;
        double rx = 0;
        double ry = 0;
        QRect defaultMark;
        QRect mark;
    };

private:
    struct Geometry
    {
        QRectF plot;
        Ticks x;
        Ticks y;
        int leftLabelWidth = 0;
        QVector<Placed> points;

        QPointF map(double xValue, double yValue) const;
    };

    static void installAccessibility(); // BubbleChartAccessible.cpp
    void paint(QPainter& painter, const QPalette& palette, bool showFocus) const;
    const Geometry& geometry() const;
    void invalidate();
    void pointsChanged();
    int markAt(const QPoint& pos) const;
    void moveMarkTo(int index, const QPoint& topLeft);
    void notifyAccessibleFocus();

    QString m_topTitle;
    QString m_leftTitle;
    QVector<Entry> m_entries;
    int m_added = 0; // points added since clear(), for default colours
    int m_selected = -1;
    int m_dragged = -1;
    QPoint m_dragGrip; // where in the dragged mark the mouse holds it
    mutable Geometry m_geometry;
    mutable bool m_geometryValid = false;
    mutable QSize m_geometrySize;
};
