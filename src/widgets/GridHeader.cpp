/*
 * Paints a horizontal header's column titles itself rather than letting QHeaderView draw its
 * sections, and turns left-button presses on titles into titleClicked signals. setColumns stores
 * the titles and emits geometriesChanged so the table re-reads the height; headerHeight and the
 * width hints measure the titles with the current font. paintEvent draws each title's button, text
 * and marker, then the merged upper bands, then the empty area to the right. layoutTitle is shared
 * by painting and by tipAt, so a tooltip appears exactly when the painted text had to be elided. A
 * press is tracked by m_pressed and m_pressedIn from mousePressEvent through mouseMoveEvent to
 * mouseReleaseEvent; with no SortMarkers set, no marker is drawn and no title can be pressed.
 */
#include "widgets/GridHeader.h"

#include "widgets/ThemeColors.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <QToolTip>

#include <cmath>

namespace {

// Space kept between a title's text and the ends of its cell, on each side along the direction the
// text runs.
constexpr int TextMargin = 4;

} // namespace

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // The header reports its own clicks; Qt's clickable sections would select whole columns of the table.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setMinimumSectionSize(8); // narrow columns under vertical titles
    setMouseTracking(true);
}

void GridHeader::setAccentTitles(bool accent)
{
    m_accent = accent;
    // Only a repaint is needed, since the colour changes no size.
    viewport()->update();
}

QColor GridHeader::titleColor() const
{
    // Worked out when painted, so that the titles follow a change of the desktop's palette.
    return m_accent ? ThemeColors::accentColor(palette(), QPalette::Button) : palette().color(QPalette::ButtonText);
}

void GridHeader::setColumns(const QVector<GridColumn>& columns)
{
    m_columns = columns;
    // A press in progress is dropped, because its index may now name a different column or none.
    m_pressed = -1;
    updateGeometry();
    emit geometriesChanged(); // the table re-reads our height
    viewport()->update();
}

int GridHeader::bandHeight() const
{
    // One band is a line of text plus 4 pixels above and below; a 16-pixel line gives a 24-pixel
    // band, and two-level titles stack two bands.
    return fontMetrics().height() + 8;
}

bool GridHeader::anyTwoLevels() const
{
    for (const GridColumn& column : m_columns) {
        if (column.hasTwoLevels())
            return true;
    }
    return false;
}

bool GridHeader::isVertical(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns.at(column).verticalTitle;
}

QFont GridHeader::indexFont() const
{
    // Three quarters of the title font, but not below 5 points, or 7 pixels for a pixel-sized
    // font: 10 points gives 7.5, 6 points gives 5, 12 pixels gives 9.
    QFont small = font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(qMax(5.0, small.pointSizeF() * 0.75));
    else
        small.setPixelSize(qMax(7, small.pixelSize() * 3 / 4));
    return small;
}

// Width (horizontal titles) or height (vertical titles) that the marker and its index take.
int GridHeader::markerExtent(int column, bool vertical) const
{
    // The triangle's base is half a line, at least 7, made odd by setting the lowest bit: a
    // 16-pixel line gives 8 | 1 = 9.
    const int triangle = qMax(7, fontMetrics().height() / 2) | 1;
    const QFontMetrics indexMetrics(indexFont());
    // Along a vertical title the extent is a height: the triangle's (9 gives 5) or the index's
    // line, whichever is taller.
    if (vertical)
        return qMax(triangle / 2 + 1, indexMetrics.height());
    int width = triangle;
    // The index is shown only when more than one column is marked, so a single sort costs just the
    // triangle.
    if (m_markers && m_markers->markedCount() > 1)
        width += 2 + indexMetrics.horizontalAdvance(QString::number(m_markers->sortIndex(column)));
    return width;
}

int GridHeader::headerHeight() const
{
    const int band = bandHeight();
    // Starts from one band, or two when any title has an upper part, and then grows to fit the
    // tallest vertical title.
    int height = anyTwoLevels() ? 2 * band : band;
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn& column = m_columns.at(c);
        if (!column.verticalTitle)
            continue;
        // Rounded up, and a little room over: eliding measures in fractions of a pixel.
        int needed = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(column.lowerTitle()))) + 2 * TextMargin + 2;
        if (column.sortable)
            needed += markerExtent(c, true) + 3; // room kept even while unmarked, so the height never jumps
        // A two-level vertical title is turned below the upper band, so that band is added to its
        // need.
        height = qMax(height, column.hasTwoLevels() ? band + needed : needed);
    }
    return height;
}

int GridHeader::titleWidthHint(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return 0;
    // The column's own need, used as is unless a shared upper title needs more than its columns
    // give it together.
    const int own = lowerTitleWidthHint(column);
    const GridColumn& title = m_columns.at(column);
    if (!title.hasTwoLevels())
        return own;
    // An upper title shared by neighbouring columns shows whole when each of them takes its part of the width, in
    // proportion to what its own title needs.
    const QString upper = title.upperTitle();
    // Walks back to the first of the run of neighbouring two-level columns whose upper text is the
    // same, then sums the run's own needs.
    int first = column;
    while (first > 0 && m_columns.at(first - 1).hasTwoLevels() && m_columns.at(first - 1).upperTitle() == upper)
        --first;
    int total = 0;
    for (int c = first; c < m_columns.size() && m_columns.at(c).hasTwoLevels() && m_columns.at(c).upperTitle() == upper;
         ++c)
        total += lowerTitleWidthHint(c);
    const int upperWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(upper))) + 2 * TextMargin + 2;
    // A run already wide enough, or one with no width at all, leaves the column at its own need.
    if (total <= 0 || upperWidth <= total)
        return own;
    // The upper title's width is shared in proportion: needs 30, 40 and 50 (total 120) under an
    // upper title of 180 give the middle column ceil(180 * 40 / 120) = 60.
    return int(std::ceil(double(upperWidth) * own / total));
}

int GridHeader::lowerTitleWidthHint(int column) const
{
    const GridColumn& title = m_columns.at(column);
    // A vertical title is one turned line of text wide, plus margins; its length goes into the
    // header's height instead.
    if (title.verticalTitle)
        return fontMetrics().height() + 2 * TextMargin;
    int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(title.lowerTitle()))) + 2 * TextMargin + 2;
    if (title.sortable) // a marker with a one-digit index, so the width does not depend on the markers set
        width += qMax(7, fontMetrics().height() / 2) + 2 + QFontMetrics(indexFont()).horizontalAdvance(u'9') + 3;
    return width;
}

QSize GridHeader::sizeHint() const
{
    // Polished first, so that the style's font is in place before the height is measured.
    ensurePolished();
    return QSize(length(), headerHeight());
}

QRect GridHeader::titleRect(int column) const
{
    if (column < 0 || column >= count() || isSectionHidden(column))
        return {};
    // Before the viewport is laid out its height is zero, so the measured header height is used.
    const int height = viewport()->height() > 0 ? viewport()->height() : headerHeight();
    // A two-level title's own cell starts under the upper band; a one-level title takes the full
    // height.
    const int top = column < m_columns.size() && m_columns.at(column).hasTwoLevels() ? bandHeight() : 0;
    return QRect(sectionViewportPosition(column), top, sectionSize(column), height - top);
}

QVector<GridHeader::TitleBand> GridHeader::titleBands() const
{
    QVector<TitleBand> bands;
    // Hidden columns are skipped without closing a band, while a one-level column closes it;
    // titles A|x, A|y, B, A|z give bands 0..1 and 3..3, both "A".
    bool open = false; // the last band may still grow by the next visible column
    for (int c = 0; c < qMin(count(), int(m_columns.size())); ++c) {
        if (isSectionHidden(c))
            continue;
        const GridColumn& column = m_columns.at(c);
        if (!column.hasTwoLevels()) {
            open = false;
            continue;
        }
        if (open && bands.last().text == column.upperTitle()) {
            bands.last().lastColumn = c;
        } else {
            bands.append({c, c, column.upperTitle()});
            open = true;
        }
    }
    return bands;
}

QRect GridHeader::upperTitleRect(int column) const
{
    for (const TitleBand& band : titleBands()) {
        if (column < band.firstColumn || column > band.lastColumn)
            continue;
        // The band reaches from its first column's left edge to its last column's right edge, over
        // any hidden columns between them.
        const int left = sectionViewportPosition(band.firstColumn);
        const int right = sectionViewportPosition(band.lastColumn) + sectionSize(band.lastColumn);
        return QRect(left, 0, right - left, bandHeight());
    }
    return {};
}

int GridHeader::columnAtTitle(const QPoint& pos) const
{
    const int column = logicalIndexAt(pos.x());
    // logicalIndexAt finds a column at any height; the rect test drops points in the upper band of
    // a two-level title.
    return titleRect(column).contains(pos) ? column : -1;
}

GridHeader::TitleLayout GridHeader::layoutTitle(int column) const
{
    TitleLayout layout;
    const QRect rect = titleRect(column);
    const bool marked = m_markers && m_markers->marker(column) != SortMarker::None;
    if (isVertical(column)) {
        // A sortable vertical title keeps the marker's room at the top whether or not it is
        // marked, as headerHeight reserved it; the marker is placed only when marked.
        QRect area = rect.adjusted(0, TextMargin, 0, -TextMargin);
        if (m_columns.at(column).sortable) {
            const int extent = markerExtent(column, true);
            if (marked)
                layout.marker = QRect(rect.left(), area.top(), rect.width(), extent);
            area.setTop(area.top() + extent + 3);
        }
        layout.text = area;
    } else {
        // A horizontal title gives up room at its right end only when marked, and the text is
        // centred in what is left, 3 pixels away from the marker.
        QRect area = rect.adjusted(TextMargin, 0, -TextMargin, 0);
        if (marked) {
            const int extent = markerExtent(column, false);
            // The marker's right edge lands on the text area's right edge, inside the margin.
            layout.marker = QRect(area.right() - extent + 1, rect.top(), extent, rect.height());
            area.setRight(area.right() - extent - 3);
        }
        layout.text = area;
    }
    return layout;
}

void GridHeader::paintButton(QPainter& painter, const QRect& rect, bool sunken) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.state |= sunken ? QStyle::State_Sunken : QStyle::State_Raised;
    // Every section is drawn as a middle one, wherever it stands in the header.
    option.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    if (sunken) {
        // Not every style draws a header section pressed; shade it so the title reads as a button held down.
        QColor shade = palette().color(QPalette::Dark);
        shade.setAlpha(70);
        // Dark at alpha 70 of 255, one pixel short on the right and bottom.
        painter.fillRect(rect.adjusted(0, 0, -1, -1), shade);
    }
}

void GridHeader::paintMarker(QPainter& painter, const QRect& rect, int column) const
{
    const SortMarker marker = m_markers->marker(column);
    const int triangle = qMax(7, fontMetrics().height() / 2) | 1;
    // Half the base plus one, by integer division: a base of 9 gives a height of 5.
    const int triangleHeight = triangle / 2 + 1;
    const bool showIndex = m_markers->markedCount() > 1;
    const QString index = QString::number(m_markers->sortIndex(column));
    const QFontMetrics indexMetrics(indexFont());
    const int width = triangle + (showIndex ? 2 + indexMetrics.horizontalAdvance(index) : 0);
    // The triangle and index are centred as one block; the integer division puts an odd spare
    // pixel on the right.
    const qreal x = rect.left() + (rect.width() - width) / 2;
    const qreal y = rect.top() + (rect.height() - triangleHeight) / 2;

    QPainterPath path;
    // Down points the apex at the bottom; any other marker points it up.
    if (marker == SortMarker::Down) {
        path.moveTo(x, y);
        path.lineTo(x + triangle, y);
        path.lineTo(x + triangle / 2.0, y + triangleHeight);
    } else {
        path.moveTo(x, y + triangleHeight);
        path.lineTo(x + triangle, y + triangleHeight);
        path.lineTo(x + triangle / 2.0, y);
    }
    path.closeSubpath();
    painter.save();
    // Antialiasing is turned on for the triangle only; restore keeps it off the index text drawn
    // next.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, titleColor());
    painter.restore();
    if (showIndex) {
        painter.save();
        painter.setFont(indexFont());
        painter.drawText(QRectF(x + triangle + 2, rect.top(), width - triangle - 2, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, index);
        painter.restore();
    }
}

void GridHeader::paintTitle(QPainter& painter, int column) const
{
    const TitleLayout layout = layoutTitle(column);
    const QString text = m_columns.at(column).lowerTitle();
    // A title held down and still under the pointer shifts its text and marker one pixel right and
    // down, with the sunken button.
    const bool sunken = column == m_pressed && m_pressedIn;
    painter.save();
    if (sunken)
        painter.translate(1, 1);
    if (isVertical(column)) {
        // Turned to read from bottom to top: x runs up the column, y across it.
        painter.save();
        // The origin moves to the text area's bottom-left corner, and the turned rect swaps width
        // and height: a 20 by 100 area becomes 100 by 20.
        painter.translate(layout.text.left(), layout.text.bottom() + 1);
        painter.rotate(-90);
        const QRect turned(0, 0, layout.text.height(), layout.text.width());
        painter.drawText(turned, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, turned.width()));
        painter.restore();
    } else {
        painter.drawText(layout.text, Qt::AlignCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, layout.text.width()));
    }
    // The marker rect is null when the column is unmarked.
    if (!layout.marker.isNull())
        paintMarker(painter, layout.marker, column);
    painter.restore();
}

void GridHeader::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(titleColor());
    const QRect dirty = event->rect();
    // end collects the right edge of the furthest title, so the rest of the viewport can be drawn
    // as empty header.
    int end = 0;
    for (int c = 0; c < qMin(count(), int(m_columns.size())); ++c) {
        const QRect rect = titleRect(c);
        if (rect.isEmpty())
            continue;
        end = qMax(end, rect.right() + 1);
        // Every visible title counts toward end, even when it lies outside the dirty region.
        if (!rect.intersects(dirty))
            continue;
        paintButton(painter, rect, c == m_pressed && m_pressedIn);
        paintTitle(painter, c);
    }
    // The upper bands fill the top band, which the two-level columns' own rects leave empty.
    for (const TitleBand& band : titleBands()) {
        const QRect rect = upperTitleRect(band.firstColumn);
        if (rect.isEmpty() || !rect.intersects(dirty))
            continue;
        paintButton(painter, rect, false);
        const QRect textRect = rect.adjusted(TextMargin, 0, -TextMargin, 0);
        painter.drawText(textRect, Qt::AlignCenter,
                         fontMetrics().elidedText(band.text, Qt::ElideRight, textRect.width()));
    }
    // Past the last title, the style's empty header area fills the viewport's remaining width.
    if (end < viewport()->width()) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = QRect(end, 0, viewport()->width() - end, viewport()->height());
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, &painter, this);
    }
}

bool GridHeader::onResizeHandle(const QPoint& pos) const
{
    const int column = logicalIndexAt(pos.x());
    if (column < 0)
        return false;
    // Within the style's grip margin of a section's right edge, the point resizes that section;
    // within the margin of its left edge, it resizes the nearest visible section before it; either
    // only when that section is Interactive.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(column);
    if (pos.x() >= left + sectionSize(column) - grip)
        return sectionResizeMode(column) == Interactive;
    if (pos.x() < left + grip) {
        for (int previous = column - 1; previous >= 0; --previous) {
            if (!isSectionHidden(previous))
                return sectionResizeMode(previous) == Interactive;
        }
    }
    return false;
}

void GridHeader::mousePressEvent(QMouseEvent* event)
{
    QHeaderView::mousePressEvent(event); // a press on a column border starts resizing there
    const QPoint pos = event->position().toPoint();
    // Only a left press away from a resize grip can press a title.
    if (event->button() != Qt::LeftButton || onResizeHandle(pos))
        return;
    const int column = columnAtTitle(pos);
    // Columns that the markers do not report as sortable never act as buttons.
    if (column < 0 || !m_markers || !m_markers->isSortable(column))
        return;
    m_pressed = column;
    m_pressedIn = true;
    viewport()->update(titleRect(column));
}

void GridHeader::mouseMoveEvent(QMouseEvent* event)
{
    QHeaderView::mouseMoveEvent(event);
    if (m_pressed < 0)
        return;
    // Leaving the title raises the button and coming back presses it again; only a change repaints
    // the title.
    const bool in = columnAtTitle(event->position().toPoint()) == m_pressed;
    if (in != m_pressedIn) {
        m_pressedIn = in;
        viewport()->update(titleRect(m_pressed));
    }
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || m_pressed < 0)
        return;
    const int column = m_pressed;
    const bool in = columnAtTitle(event->position().toPoint()) == column;
    // The press state is cleared before the signal is emitted, so whatever a handler does sees no
    // pressed title.
    m_pressed = -1;
    m_pressedIn = false;
    viewport()->update(titleRect(column));
    if (in) // like a button: releasing elsewhere cancels the click
        emit titleClicked(column, event->modifiers());
}

QString GridHeader::tipAt(const QPoint& pos) const
{
    const QFontMetrics metrics = fontMetrics();
    for (const TitleBand& band : titleBands()) {
        const QRect rect = upperTitleRect(band.firstColumn);
        // A point in an upper band is answered from the band alone; a tip appears only if its text
        // is wider than the band less its margins.
        if (rect.contains(pos))
            return metrics.horizontalAdvance(band.text) > rect.width() - 2 * TextMargin ? band.text : QString();
    }
    const int column = columnAtTitle(pos);
    if (column < 0 || column >= m_columns.size())
        return {};
    const TitleLayout layout = layoutTitle(column);
    const QString text = m_columns.at(column).lowerTitle();
    // A vertical title's room is its height, since its text runs up the column.
    const int room = isVertical(column) ? layout.text.height() : layout.text.width();
    return metrics.horizontalAdvance(text) > room ? text : QString();
}

bool GridHeader::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Only a title that does not fit is shown in full as a tip.
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // The event is always consumed, so the base class shows no tip of its own.
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

void GridHeader::changeEvent(QEvent* event)
{
    QHeaderView::changeEvent(event);
    // A new font or style changes the measured band and title sizes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        emit geometriesChanged(); // the table lays out again for our new height
    }
}
