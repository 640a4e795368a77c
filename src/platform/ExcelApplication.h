#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

// The spreadsheet automation the export drives, shaped after the spreadsheet program's published object model:
// an application that is started, adds a workbook from a template, hands out its worksheets (and adds new ones),
// whose ranges and cells take values and formats, runs a macro of the template, inserts a picture, is made visible
// and let go.
//
// `ExcelApplication` is the interface: a workbook held in memory and saved as an .xlsx file when it is made visible
// (XlsxApplication), or a recording double in the tests. The small value types below (worksheet, range, font, …)
// only name the object a call acts on; each of their operations is one call of the interface.

// An error of the spreadsheet layer, carrying its own message (UTF-8 in what()).
class ExcelError : public std::runtime_error
{
public:
    explicit ExcelError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The automation model's constants the export uses.
namespace Excel {
enum BorderIndex
{
    xlEdgeLeft = 7,
    xlEdgeTop = 8,
    xlEdgeBottom = 9,
    xlEdgeRight = 10,
    xlInsideVertical = 11,
    xlInsideHorizontal = 12
};
enum Constant
{
    xlContinuous = 1,
    xlThin = 2,
    xlRight = -4152,
    xlLeft = -4131,
    xlCenter = -4108
};
enum PageSetupConstant
{
    xlPortrait = 1,
    xlLandscape = 2,
    xlPaperA4 = 9
};
// Colour indices into the workbook's palette; in the standard palette 11 is dark blue, 15 light grey and 40 a light
// orange (#FFCC99) that text stays readable on.
enum ColorIndex
{
    DarkRed = 9,
    DarkBlue = 11,
    LightGrey = 15,
    LightOrange = 40
};
} // namespace Excel

// A rectangle of cells, rows and columns counted from 1 (column 1 is A); corners in any order are normalised.
struct CellRect
{
    int top = 1;
    int left = 1;
    int bottom = 1;
    int right = 1;

    static CellRect cell(int row, int column) { return {row, column, row, column}; }
    static CellRect spanning(const CellRect& a, const CellRect& b);
    // "B5" → row 5, column 2; raises ExcelError for a text that names no cell.
    static CellRect fromA1(const QString& name);
    int rowCount() const { return bottom - top + 1; }
    int columnCount() const { return right - left + 1; }
    bool isSingleCell() const { return top == bottom && left == right; }
    // "B5:C7", or "B5" for one cell.
    QString a1() const;
    bool operator==(const CellRect& other) const
    {
        return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
    }
};
// "A" for 1, "Z" for 26, "AA" for 27.
QString columnName(int column);

// Raises ExcelError when the spreadsheet program would refuse `name` for a new worksheet of a workbook whose sheets
// are named `taken`: empty, over 31 characters, holding one of : \ / ? * [ ], starting or ending with an apostrophe,
// or a name taken already, whatever its case.
void checkWorksheetName(const QString& name, const QStringList& taken);

// What a range's Value is given: one text, one row of texts, or rows of texts.
struct CellValues
{
    enum class Shape
    {
        Text,
        Row,
        Matrix
    };
    Shape shape = Shape::Text;
    QVector<QStringList> rows; // a text is one row of one element
};

class ExcelApplication;

class ExcelFont
{
public:
    ExcelFont(ExcelApplication& app, int sheet, const CellRect& rect) : m_app(app), m_sheet(sheet), m_rect(rect) {}
    void setBold(bool bold);
    void setColorIndex(int index);

private:
    ExcelApplication& m_app;
    int m_sheet;
    CellRect m_rect;
};

class ExcelInterior
{
public:
    ExcelInterior(ExcelApplication& app, int sheet, const CellRect& rect) : m_app(app), m_sheet(sheet), m_rect(rect) {}
    void setColorIndex(int index);

private:
    ExcelApplication& m_app;
    int m_sheet;
    CellRect m_rect;
};

class ExcelBorder
{
public:
    ExcelBorder(ExcelApplication& app, int sheet, const CellRect& rect, int index)
        : m_app(app), m_sheet(sheet), m_rect(rect), m_index(index)
    {
    }
    void setLineStyle(int style);
    void setWeight(int weight);

private:
    ExcelApplication& m_app;
    int m_sheet;
    CellRect m_rect;
    int m_index;
};

class ExcelBorders
{
public:
    ExcelBorders(ExcelApplication& app, int sheet, const CellRect& rect) : m_app(app), m_sheet(sheet), m_rect(rect) {}
    ExcelBorder Item(int index) { return ExcelBorder(m_app, m_sheet, m_rect, index); }

private:
    ExcelApplication& m_app;
    int m_sheet;
    CellRect m_rect;
};

class ExcelRange
{
public:
    ExcelRange(ExcelApplication& app, int sheet, const CellRect& rect) : m_app(app), m_sheet(sheet), m_rect(rect) {}
    const CellRect& rect() const { return m_rect; }

    void setValue(const QString& text);
    void setValue(const QStringList& row);             // a one-row range
    void setValue(const QVector<QStringList>& matrix); // element [r][c] to the range's row r, column c
    ExcelFont Font() { return ExcelFont(m_app, m_sheet, m_rect); }
    ExcelInterior Interior() { return ExcelInterior(m_app, m_sheet, m_rect); }
    ExcelBorders Borders() { return ExcelBorders(m_app, m_sheet, m_rect); }
    void Merge(bool across);
    void setMergeCells(bool merge);
    void setOrientation(int degrees);
    void setHorizontalAlignment(int alignment);
    void setVerticalAlignment(int alignment);
    void setWrapText(bool wrap);
    // Every column the range spans gets this width, in characters of the default font.
    void setColumnWidth(double characters);
    // The position of the range's top left corner on the sheet, and its size, in points.
    double Top();
    double Left();
    double Width();
    double Height();

private:
    ExcelApplication& m_app;
    int m_sheet;
    CellRect m_rect;
};

class ExcelPicture
{
public:
    ExcelPicture(ExcelApplication& app, int id) : m_app(app), m_id(id) {}
    void setTop(double points);
    void setLeft(double points);
    // Its size on the sheet, in points.
    double Width();
    double Height();

private:
    ExcelApplication& m_app;
    int m_id;
};

// How the worksheet prints. Margins are in points.
class ExcelPageSetup
{
public:
    ExcelPageSetup(ExcelApplication& app, int sheet) : m_app(app), m_sheet(sheet) {}
    void setPaperSize(int paper);
    void setOrientation(int orientation);
    // A print scale in percent; it ends any fitting to pages.
    void setZoom(int percent);
    // Rows printed atop every page, as "$10:$11".
    void setPrintTitleRows(const QString& rows);
    double LeftMargin();
    double RightMargin();
    double TopMargin();
    double BottomMargin();

private:
    ExcelApplication& m_app;
    int m_sheet;
};

// The worksheet's manual breaks between pages.
class ExcelHPageBreaks
{
public:
    ExcelHPageBreaks(ExcelApplication& app, int sheet) : m_app(app), m_sheet(sheet) {}
    // A new page starts at the row of `before`.
    void Add(const ExcelRange& before);

private:
    ExcelApplication& m_app;
    int m_sheet;
};

class ExcelPictures
{
public:
    ExcelPictures(ExcelApplication& app, int sheet) : m_app(app), m_sheet(sheet) {}
    // Either variant puts the picture at the sheet's top left corner, its pixels at 96 dots per inch.
    ExcelPicture Insert(const QString& fileName);
    ExcelPicture Insert(const QImage& image);

private:
    ExcelApplication& m_app;
    int m_sheet;
};

class ExcelCells
{
public:
    ExcelCells(ExcelApplication& app, int sheet) : m_app(app), m_sheet(sheet) {}
    ExcelRange Item(int row, int column) { return ExcelRange(m_app, m_sheet, CellRect::cell(row, column)); }

private:
    ExcelApplication& m_app;
    int m_sheet;
};

class ExcelWorksheet
{
public:
    ExcelWorksheet(ExcelApplication& app, int sheet) : m_app(app), m_sheet(sheet) {}
    ExcelRange Range(const QString& corner1, const QString& corner2);
    ExcelRange Range(const ExcelRange& corner1, const ExcelRange& corner2);
    ExcelCells Cells() { return ExcelCells(m_app, m_sheet); }
    ExcelPictures Pictures() { return ExcelPictures(m_app, m_sheet); }
    ExcelPageSetup PageSetup() { return ExcelPageSetup(m_app, m_sheet); }
    ExcelHPageBreaks HPageBreaks() { return ExcelHPageBreaks(m_app, m_sheet); }

private:
    ExcelApplication& m_app;
    int m_sheet;
};

class ExcelWorkbooks
{
public:
    explicit ExcelWorkbooks(ExcelApplication& app) : m_app(app) {}
    void Add(const QString& templatePath);

private:
    ExcelApplication& m_app;
};

class ExcelWorksheets
{
public:
    explicit ExcelWorksheets(ExcelApplication& app) : m_app(app) {}
    ExcelWorksheet Item(int index);
    // A new, empty worksheet after the last one, named `name`.
    ExcelWorksheet Add(const QString& name);
    int Count();

private:
    ExcelApplication& m_app;
};

// The application. Every call may raise ExcelError; a call on an application that is not connected, or that
// needs a workbook before one was added, is an error too.
class ExcelApplication
{
public:
    virtual ~ExcelApplication() = default;

    // Starts a new instance, not yet visible.
    virtual void Connect() = 0;
    // Lets go of the instance; what it shows stays.
    virtual void Disconnect() = 0;
    ExcelWorkbooks Workbooks() { return ExcelWorkbooks(*this); }
    ExcelWorksheets Worksheets() { return ExcelWorksheets(*this); }
    // Runs a macro of the active workbook's template to its end.
    virtual void Run(const QString& macro, int arg1, int arg2, int arg3) = 0;
    virtual void setVisible(bool visible) = 0;

    // The calls of the object model, each on the object it names (sheet: the worksheet's index).
    virtual void addWorkbook(const QString& templatePath) = 0;
    virtual int worksheet(int index) = 0; // checks that the active workbook has it
    // Returns the new sheet's index; checks its name with checkWorksheetName.
    virtual int addWorksheet(const QString& name) = 0;
    virtual int worksheetCount() = 0;
    virtual void setValue(int sheet, const CellRect& rect, const CellValues& values) = 0;
    virtual void setFontBold(int sheet, const CellRect& rect, bool bold) = 0;
    virtual void setFontColorIndex(int sheet, const CellRect& rect, int index) = 0;
    virtual void setInteriorColorIndex(int sheet, const CellRect& rect, int index) = 0;
    virtual void merge(int sheet, const CellRect& rect, bool across) = 0;
    virtual void setMergeCells(int sheet, const CellRect& rect, bool merge) = 0;
    virtual void setOrientation(int sheet, const CellRect& rect, int degrees) = 0;
    virtual void setHorizontalAlignment(int sheet, const CellRect& rect, int alignment) = 0;
    virtual void setVerticalAlignment(int sheet, const CellRect& rect, int alignment) = 0;
    virtual void setWrapText(int sheet, const CellRect& rect, bool wrap) = 0;
    virtual void setColumnWidth(int sheet, const CellRect& rect, double characters) = 0;
    virtual void setBorderLineStyle(int sheet, const CellRect& rect, int border, int style) = 0;
    virtual void setBorderWeight(int sheet, const CellRect& rect, int border, int weight) = 0;
    virtual double rangeTop(int sheet, const CellRect& rect) = 0;
    virtual double rangeLeft(int sheet, const CellRect& rect) = 0;
    virtual double rangeWidth(int sheet, const CellRect& rect) = 0;
    virtual double rangeHeight(int sheet, const CellRect& rect) = 0;
    // Returns the picture's id on the application.
    virtual int insertPicture(int sheet, const QString& fileName) = 0;
    virtual int insertPicture(int sheet, const QImage& image) = 0;
    virtual void setPictureTop(int picture, double points) = 0;
    virtual void setPictureLeft(int picture, double points) = 0;
    virtual double pictureWidth(int picture) = 0;
    virtual double pictureHeight(int picture) = 0;

    enum class PageItem
    {
        PaperSize,
        Orientation,
        Zoom
    };
    enum class Margin
    {
        Left,
        Right,
        Top,
        Bottom
    };
    virtual void setPageSetup(int sheet, PageItem item, int value) = 0;
    virtual void setPrintTitleRows(int sheet, const QString& rows) = 0;
    virtual double pageMargin(int sheet, Margin margin) = 0;
    virtual void addHPageBreak(int sheet, const CellRect& before) = 0;
};
