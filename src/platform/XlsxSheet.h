#pragma once

#include "platform/ExcelApplication.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>
#include <optional>
#include <utility>

// The colour of an index of the spreadsheet program's standard 56-colour palette (1 black, 2 white, 11 dark blue,
// 15 light grey, …); raises ExcelError for an index outside 1..56.
QRgb excelPaletteColor(int index);

struct XlsxFont
{
    QString name = QStringLiteral("Calibri");
    double size = 11;
    bool bold = false;
    bool italic = false;
    std::optional<QRgb> color; // none: automatic

    bool operator==(const XlsxFont& other) const
    {
        return name == other.name && size == other.size && bold == other.bold && italic == other.italic &&
               color == other.color;
    }
};

// The look of a cell. Borders and alignments carry the names the file format gives them ("thin", "medium",
// "center", "right", …), so that any style a template uses survives a round trip; empty means none or general.
struct XlsxStyle
{
    XlsxFont font;
    std::optional<QRgb> fill; // a solid fill
    QString left;
    QString right;
    QString top;
    QString bottom;
    QString horizontal;
    QString vertical;
    int rotation = 0; // degrees, -90..90, positive reads upwards; 255 stacks the letters
    bool wrap = false;
    bool shrink = false;  // the text shrinks to fit the cell's width
    QString numberFormat; // the file format's code ("0.00", "@"); empty is the general format

    bool operator==(const XlsxStyle& other) const
    {
        return font == other.font && fill == other.fill && left == other.left && right == other.right &&
               top == other.top && bottom == other.bottom && horizontal == other.horizontal &&
               vertical == other.vertical && rotation == other.rotation && wrap == other.wrap &&
               shrink == other.shrink && numberFormat == other.numberFormat;
    }
    bool operator!=(const XlsxStyle& other) const { return !(*this == other); }
};
size_t qHash(const XlsxStyle& style, size_t seed = 0);

struct XlsxCell
{
    QString text;                 // as it was given or read; for a number, its text
    std::optional<double> number; // a numeric cell
    int style = 0;                // into the sheet's style table; 0 is the default look
};

// What the sheet's page setup holds for printing.
struct XlsxPageSetup
{
    static constexpr int PaperA4 = 9; // the file format's paper code

    int paperSize = 0; // 0 leaves the paper to the printer
    bool landscape = false;
    bool fitToPageWidth = false; // the content's whole width on one page, the height as it comes
    int scale = 100;             // percent, when not fitted
    // Margins in inches, as the file format keeps them.
    double leftMargin = 0.7;
    double rightMargin = 0.7;
    double topMargin = 0.75;
    double bottomMargin = 0.75;
    int titleFirstRow = 0; // rows printed atop every page; 0: none
    int titleLastRow = 0;
    // Takes "$10:$11" (or "10:11") as the title rows; false, changing nothing, for anything else.
    bool setTitleRows(const QString& rows);
    QVector<int> rowBreaks; // a new page starts at each of these rows
};

struct XlsxPicture
{
    QImage image;
    double top = 0; // points from the sheet's top left corner
    double left = 0;
};

// One worksheet held in memory: texts, looks, merged areas, row heights, column widths and pictures. Rows and
// columns count from 1. Column widths are in characters of the default font, as the spreadsheet program shows them.
class XlsxSheet
{
public:
    static constexpr double StandardRowHeight = 15;
    static constexpr double StandardColumnWidth = 8.43;
    static constexpr int MaxRow = 1048576;
    static constexpr int MaxColumn = 16384;

    // Pixels of a column of the given width in the default font (Calibri 11, whose digits are 7 pixels wide).
    static int columnPixels(double width);
    // The width that gives so many pixels.
    static double widthForPixels(int pixels);

    QString name = QStringLiteral("Лист1");
    XlsxPageSetup page;

    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    // A numeric cell showing `text` (the number as it was typed or read).
    void setNumber(int row, int column, double number, const QString& text);
    std::optional<double> number(int row, int column) const;
    const XlsxStyle& style(int row, int column) const;
    void setStyle(int row, int column, const XlsxStyle& style);
    // Changes the look of every cell of the range, each starting from its own.
    void changeStyle(const CellRect& rect, const std::function<void(XlsxStyle&)>& change);
    // Sets a line of the range: an edge (xlEdgeLeft … xlEdgeRight) on its outer cells, an inside line
    // (xlInsideVertical, xlInsideHorizontal) between its columns or rows. `change` turns a side's present style into
    // the new one. A cell just outside that already draws the same line is changed too, so the line looks one.
    void changeBorder(const CellRect& rect, int border, const std::function<QString(const QString&)>& change);
    void setBorder(const CellRect& rect, int border, const QString& style);

    // A range of one cell merges nothing. Merged areas the range touches are undone first; only the top left text
    // stays.
    void merge(const CellRect& rect);
    void unmerge(const CellRect& rect);
    const QVector<CellRect>& merges() const { return m_merges; }

    double defaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(double points) { m_defaultRowHeight = points; }
    double rowHeight(int row) const { return m_rowHeights.value(row, m_defaultRowHeight); }
    void setRowHeight(int row, double points) { m_rowHeights.insert(row, points); }
    const QMap<int, double>& rowHeights() const { return m_rowHeights; }

    double defaultColumnWidth() const { return m_defaultColumnWidth; }
    void setDefaultColumnWidth(double width) { m_defaultColumnWidth = width; }
    double columnWidth(int column) const;
    void setColumnWidth(int first, int last, double width);
    // Runs of columns of one width set apart from the default.
    struct ColumnRun
    {
        int first;
        int last;
        double width;
    };
    QVector<ColumnRun> columnRuns() const;

    // The position of a cell's top left corner, in points.
    double top(int row) const;
    double left(int column) const;
    // The row (column) at a distance in points from the top (left) and the pixels from its start to there.
    std::pair<int, int> rowAt(double points) const;
    std::pair<int, int> columnAt(double points) const;

    int addPicture(const QImage& image); // returns the picture's index
    QVector<XlsxPicture>& pictures() { return m_pictures; }
    const QVector<XlsxPicture>& pictures() const { return m_pictures; }

    // Cells that hold a text or a look, by (row, column).
    const std::map<std::pair<int, int>, XlsxCell>& cells() const { return m_cells; }
    const XlsxStyle& styleAt(int index) const { return m_styles.at(index); }
    int styleCount() const { return m_styles.size(); }

private:
    int intern(const XlsxStyle& style);
    XlsxCell& cell(int row, int column) { return m_cells[{row, column}]; }
    void changeSide(int row, int column, QString XlsxStyle::*side, const std::function<QString(const QString&)>& f);

    std::map<std::pair<int, int>, XlsxCell> m_cells;
    QVector<XlsxStyle> m_styles{XlsxStyle()};
    QHash<XlsxStyle, int> m_styleIndex{{XlsxStyle(), 0}};
    QVector<CellRect> m_merges;
    double m_defaultRowHeight = StandardRowHeight;
    double m_defaultColumnWidth = StandardColumnWidth;
    QMap<int, double> m_rowHeights;
    // Piecewise: a key's width holds up to the next key; a NaN width goes back to the default.
    QMap<int, double> m_columnWidths;
    QVector<XlsxPicture> m_pictures;
};

// A workbook as the program uses one: its sheets in order and the macros its template names. Nearly every use of a
// workbook is of its first sheet, so that one has a member of its own; the sheets after it follow in `laterSheets`.
struct XlsxWorkbook
{
    XlsxSheet sheet;
    QVector<XlsxSheet> laterSheets;
    QStringList macros;

    int sheetCount() const { return 1 + int(laterSheets.size()); }
    // The sheet at a 1-based index from 1 to sheetCount().
    XlsxSheet& sheetAt(int index) { return index == 1 ? sheet : laterSheets[index - 2]; }
    const XlsxSheet& sheetAt(int index) const { return index == 1 ? sheet : laterSheets.at(index - 2); }
    QStringList sheetNames() const;
    // A new sheet after the last one, in the workbook's default look; the caller checks the name.
    XlsxSheet& addSheet(const QString& name);
};
