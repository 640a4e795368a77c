/*
 * Holds a sheet in memory: cells keyed by row and column with a text, an optional number and an
 * index into a list of distinct styles, plus merged areas, runs of column widths, row heights,
 * page setup and pictures. Styles are interned: each change reads a cell's look, alters a copy and
 * stores the copy's index, so equal looks share one entry. Positions in points are summed from the
 * column and row sizes at 0.75 points to a pixel, and rowAt and columnAt walk them back. A
 * workbook holds its first sheet directly and the later ones in a list.
 */
#include "platform/XlsxSheet.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

QRgb excelPaletteColor(int index)
{
    static const QRgb palette[56] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                     0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
                                     0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
                                     0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
                                     0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
                                     0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
                                     0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    // Only the numbers 1 to 56 are accepted, and the entry is returned fully opaque.
    if (index < 1 || index > 56)
        throw ExcelError(QStringLiteral("Неверный номер цвета: %1 (допустимы номера от 1 до 56).").arg(index));
    return 0xFF000000u | palette[index - 1];
}

namespace {

quint64 colorKey(const std::optional<QRgb>& color)
{
    // An absent colour gives 0 and a present one sets bit 32, so no colour, black included, hashes
    // like an absent one.
    return color ? quint64(*color) | (quint64(1) << 32) : 0;
}

bool intersects(const CellRect& a, const CellRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool contains(const CellRect& rect, int row, int column)
{
    return row >= rect.top && row <= rect.bottom && column >= rect.left && column <= rect.right;
}

} // namespace

size_t qHash(const XlsxStyle& style, size_t seed)
{
    // Combines every field of the look, so it serves the style index in intern.
    return qHashMulti(seed, style.font.name, style.font.size, style.font.bold, style.font.italic,
                      colorKey(style.font.color), colorKey(style.fill), style.left, style.right, style.top,
                      style.bottom, style.horizontal, style.vertical, style.rotation, style.wrap, style.shrink,
                      style.numberFormat);
}

bool XlsxPageSetup::setTitleRows(const QString& rows)
{
    // Accepts "10:11" or "$10:$11", with or without "$" on each side. Column areas such as
    // "$A:$B", row 0, a reversed pair or rows past MaxRow are refused and leave the setup
    // unchanged.
    static const QRegularExpression pattern(QStringLiteral("^\\$?(\\d+):\\$?(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(rows);
    const int first = match.captured(1).toInt();
    const int last = match.captured(2).toInt();
    if (!match.hasMatch() || first < 1 || first > last || last > XlsxSheet::MaxRow)
        return false;
    titleFirstRow = first;
    titleLastRow = last;
    return true;
}

int XlsxSheet::columnPixels(double width)
{
    // Under one character a width takes 12 pixels per character; from one character on it takes 7
    // per character plus 5 of padding, so 8.43 gives 64 pixels. widthForPixels inverts this, 64
    // giving 8.43.
    if (width <= 0)
        return 0;
    if (width < 1)
        return int(width * 12 + 0.5);
    return int(width * 7 + 0.5) + 5;
}

double XlsxSheet::widthForPixels(int pixels)
{
    return pixels >= 12 ? (pixels - 5) / 7.0 : pixels / 12.0;
}

QString XlsxSheet::text(int row, int column) const
{
    // For a cell that has no entry, text gives an empty string, number no value and style the look
    // at index 0.
    const auto found = m_cells.find({row, column});
    return found == m_cells.end() ? QString() : found->second.text;
}

void XlsxSheet::setText(int row, int column, const QString& text)
{
    XlsxCell& c = cell(row, column);
    // Setting a text drops any number, so the cell reads as text only; setNumber keeps both, the
    // text being the number as written.
    c.text = text;
    c.number.reset();
}

void XlsxSheet::setNumber(int row, int column, double number, const QString& text)
{
    XlsxCell& c = cell(row, column);
    c.text = text;
    c.number = number;
}

std::optional<double> XlsxSheet::number(int row, int column) const
{
    const auto found = m_cells.find({row, column});
    return found == m_cells.end() ? std::nullopt : found->second.number;
}

const XlsxStyle& XlsxSheet::style(int row, int column) const
{
    const auto found = m_cells.find({row, column});
    // A cell with no entry has style 0, so m_styles must hold the default look at index 0.
    return m_styles.at(found == m_cells.end() ? 0 : found->second.style);
}

void XlsxSheet::setStyle(int row, int column, const XlsxStyle& style)
{
    cell(row, column).style = intern(style);
}

int XlsxSheet::intern(const XlsxStyle& style)
{
    // Equal looks map to one index, so the style list grows only with looks not seen before.
    const auto found = m_styleIndex.constFind(style);
    if (found != m_styleIndex.constEnd())
        return *found;
    m_styles.append(style);
    m_styleIndex.insert(style, m_styles.size() - 1);
    return m_styles.size() - 1;
}

void XlsxSheet::changeStyle(const CellRect& rect, const std::function<void(XlsxStyle&)>& change)
{
    for (int row = rect.top; row <= rect.bottom; ++row) {
        for (int column = rect.left; column <= rect.right; ++column) {
            // Each cell is read, changed and stored on its own, so cells of one range may start
            // from different looks and keep their other differences.
            XlsxStyle changed = style(row, column);
            change(changed);
            setStyle(row, column, changed);
        }
    }
}

void XlsxSheet::changeSide(int row, int column, QString XlsxStyle::*side,
                           const std::function<QString(const QString&)>& change)
{
    XlsxStyle changed = style(row, column);
    changed.*side = change(changed.*side);
    setStyle(row, column, changed);
}

void XlsxSheet::changeBorder(const CellRect& rect, int border, const std::function<QString(const QString&)>& change)
{
    // An edge cell's side, and the facing side of the cell beyond it when that one draws a line already.
    const auto edge = [&](int row, int column, QString XlsxStyle::*side, int nextRow, int nextColumn,
                          QString XlsxStyle::*facing) {
        // After the edge cell changes, a neighbour inside the sheet that exists and already draws
        // its facing side gets the same line, so the two sides agree; a neighbour without a line
        // is left alone.
        changeSide(row, column, side, change);
        if (nextRow < 1 || nextColumn < 1 || nextRow > MaxRow || nextColumn > MaxColumn ||
            !m_cells.count({nextRow, nextColumn}) || (style(nextRow, nextColumn).*facing).isEmpty())
            return;
        const QString line = style(row, column).*side;
        changeSide(nextRow, nextColumn, facing, [&line](const QString&) { return line; });
    };
    for (int row = rect.top; row <= rect.bottom; ++row) {
        for (int column = rect.left; column <= rect.right; ++column) {
            switch (border) {
            case Excel::xlEdgeLeft:
                if (column == rect.left)
                    edge(row, column, &XlsxStyle::left, row, column - 1, &XlsxStyle::right);
                break;
            case Excel::xlEdgeRight:
                if (column == rect.right)
                    edge(row, column, &XlsxStyle::right, row, column + 1, &XlsxStyle::left);
                break;
            case Excel::xlEdgeTop:
                if (row == rect.top)
                    edge(row, column, &XlsxStyle::top, row - 1, column, &XlsxStyle::bottom);
                break;
            case Excel::xlEdgeBottom:
                if (row == rect.bottom)
                    edge(row, column, &XlsxStyle::bottom, row + 1, column, &XlsxStyle::top);
                break;
            // Inside borders set both sides of every pair of neighbouring cells within the range,
            // never the range's outer sides: in columns 2 to 4, column 2 gets only its right side
            // and column 3 both sides.
            case Excel::xlInsideVertical:
                if (column > rect.left)
                    changeSide(row, column, &XlsxStyle::left, change);
                if (column < rect.right)
                    changeSide(row, column, &XlsxStyle::right, change);
                break;
            case Excel::xlInsideHorizontal:
                if (row > rect.top)
                    changeSide(row, column, &XlsxStyle::top, change);
                if (row < rect.bottom)
                    changeSide(row, column, &XlsxStyle::bottom, change);
                break;
            default:
                // Any other border number throws at the first cell.
                throw ExcelError(QStringLiteral("Неверный номер границы: %1.").arg(border));
            }
        }
    }
}

void XlsxSheet::setBorder(const CellRect& rect, int border, const QString& style)
{
    changeBorder(rect, border, [&style](const QString&) { return style; });
}

void XlsxSheet::merge(const CellRect& rect)
{
    // A single cell is never stored as a merged area; merged areas that overlap the new one are
    // first removed whole.
    if (rect.isSingleCell())
        return;
    unmerge(rect);
    // m_cells is ordered by row, then column, so the walk starts at the top-left key and stops
    // past the bottom row; cells outside the area's columns are skipped.
    for (auto it = m_cells.lower_bound({rect.top, rect.left}); it != m_cells.end() && it->first.first <= rect.bottom;
         ++it) {
        const auto [row, column] = it->first;
        if (contains(rect, row, column) && (row != rect.top || column != rect.left)) {
            // Every cell but the top-left loses its value; the looks stay.
            it->second.text.clear();
            it->second.number.reset();
        }
    }
    m_merges.append(rect);
}

void XlsxSheet::unmerge(const CellRect& rect)
{
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [&rect](const CellRect& merged) { return intersects(merged, rect); }),
                   m_merges.end());
}

double XlsxSheet::columnWidth(int column) const
{
    // m_columnWidths maps the first column of each run to its width, with NaN marking a run back
    // at the default; a column takes the width of the nearest key at or before it.
    auto it = m_columnWidths.upperBound(column);
    if (it == m_columnWidths.begin())
        return m_defaultColumnWidth;
    --it;
    return std::isnan(*it) ? m_defaultColumnWidth : *it;
}

void XlsxSheet::setColumnWidth(int first, int last, double width)
{
    // The width in effect just after the range is kept, then the keys from `first` through `last +
    // 1` are dropped and the run's start and end are written again. On an empty map, setting 3 to
    // 5 gives 3 mapped to the width and 6 to NaN, so columns 6 onwards stay at the default.
    auto next = m_columnWidths.upperBound(last + 1);
    const double after = next == m_columnWidths.begin() ? std::numeric_limits<double>::quiet_NaN() : *std::prev(next);
    m_columnWidths.erase(m_columnWidths.lowerBound(first), next);
    m_columnWidths.insert(first, width);
    if (last < MaxColumn)
        m_columnWidths.insert(last + 1, after);
}

QVector<XlsxSheet::ColumnRun> XlsxSheet::columnRuns() const
{
    QVector<ColumnRun> runs;
    for (auto it = m_columnWidths.cbegin(); it != m_columnWidths.cend(); ++it) {
        const auto next = std::next(it);
        // NaN runs are default widths and are left out; the last run ends at MaxColumn.
        if (!std::isnan(*it))
            runs.append({it.key(), next == m_columnWidths.cend() ? MaxColumn : next.key() - 1, *it});
    }
    return runs;
}

double XlsxSheet::top(int row) const
{
    // Starts with every row at the default height and adds the difference of each set height above
    // `row`: with a default of 15 and row 3 at 30, row 5 starts at 75.
    double points = (row - 1) * m_defaultRowHeight;
    for (auto it = m_rowHeights.cbegin(); it != m_rowHeights.cend() && it.key() < row; ++it)
        points += *it - m_defaultRowHeight;
    return points;
}

double XlsxSheet::left(int column) const
{
    double points = 0;
    for (int c = 1; c < column; ++c)
        points += columnPixels(columnWidth(c)) * 0.75;
    return points;
}

namespace {

// The line (row or column) a distance falls in, walking sizes in points, and the pixels into it.
std::pair<int, int> lineAt(double points, int last, const std::function<double(int)>& size)
{
    // Rows of 15 points put 40 in row 3, 13 pixels into it. A negative distance counts as 0, the
    // tolerance keeps a distance on a boundary in the line that starts there, and the last line
    // takes any distance beyond it.
    double start = 0;
    int line = 1;
    points = qMax(0.0, points);
    for (; line < last; ++line) {
        const double next = start + size(line);
        if (points < next - 1e-6)
            break;
        start = next;
    }
    return {line, qRound((points - start) / 0.75)};
}

} // namespace

std::pair<int, int> XlsxSheet::rowAt(double points) const
{
    return lineAt(points, MaxRow, [this](int row) { return rowHeight(row); });
}

std::pair<int, int> XlsxSheet::columnAt(double points) const
{
    return lineAt(points, MaxColumn, [this](int column) { return columnPixels(columnWidth(column)) * 0.75; });
}

int XlsxSheet::addPicture(const QImage& image)
{
    // The new picture starts at 0, 0; its index is its position among this sheet's pictures.
    m_pictures.append({image, 0, 0});
    return m_pictures.size() - 1;
}

QStringList XlsxWorkbook::sheetNames() const
{
    // The first sheet's name comes first, then the later sheets' names in order.
    QStringList names{sheet.name};
    for (const XlsxSheet& later : laterSheets)
        names << later.name;
    return names;
}

XlsxSheet& XlsxWorkbook::addSheet(const QString& name)
{
    laterSheets.append(XlsxSheet());
    laterSheets.last().name = name;
    return laterSheets.last();
}
