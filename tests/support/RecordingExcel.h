#pragma once

#include "platform/ExcelApplication.h"

#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QStringList>

#include <functional>

// A spreadsheet application that records every call as one line of text ("B5.Value = \"…\"",
// "B15:C15.Font.Bold = true", "Run(CreateTable, 1, 0, 1)"; a call on an added sheet starts with its name:
// "Согласованность!A1.Value = \"…\"") and keeps the cell texts, so a test can check the order of the operations and
// the cells. A call whose line starts with the text given to failOn raises an error instead.
class RecordingExcel : public ExcelApplication
{
public:
    // Lines in the order the calls came; a call that threw through `failOn` leaves no line here.
    QStringList calls;
    QMap<QPair<int, int>, QString> cells;                 // the first sheet's: (row, column) → text
    QMap<int, QMap<QPair<int, int>, QString>> laterCells; // the other sheets', by the sheet's index
    // The workbook's sheets: the template's, named as the export's template names it, and those added.
    QString firstSheetName = QStringLiteral("Результаты");
    // The sheet at index k, for k of 2 or more, is named by entry k − 2.
    QStringList sheetNames; // the added sheets' names, in order
    QImage insertedImage;   // the last picture inserted from memory
    // Empty means no call fails. It is matched against the whole line, sheet prefix included, so
    // "Worksheets.Add" makes every addWorksheet throw.
    QString failOn;
    QString failure = QStringLiteral("Отказ электронной таблицы");
    // Stays −1 until a picture is inserted from a file; inserting from memory leaves it as it is.
    qint64 insertedPictureSize = -1; // the size of the picture file when it was inserted
    // Runs when the double goes, for a test whose double the code under test owns.
    std::function<void(const RecordingExcel&)> whenReleased;

    RecordingExcel() = default;
    // With copying deleted, a double's `whenReleased` can run only from its own destructor.
    RecordingExcel(const RecordingExcel&) = delete;
    RecordingExcel& operator=(const RecordingExcel&) = delete;
    // The test's callback gets the double just before it goes, so it can still read `calls` and
    // the cells after the code under test has deleted it.
    ~RecordingExcel() override
    {
        if (whenReleased)
            whenReleased(*this);
    }

    // A cell never written reads as an empty string; hasCell tells that apart from a written empty
    // text.
    QString cell(int row, int column) const { return cells.value({row, column}); }
    QString cell(int sheet, int row, int column) const
    {
        // Any index other than 1 reads `laterCells`, and a sheet never written gives an empty map
        // here without adding one.
        return sheet == 1 ? cell(row, column) : laterCells.value(sheet).value({row, column});
    }
    // Non-const because `laterCells[sheet]` creates the sheet's map on its first use, so a write
    // to a later sheet needs no earlier set-up.
    QMap<QPair<int, int>, QString>& cellsOf(int sheet) { return sheet == 1 ? cells : laterCells[sheet]; }
    bool hasCell(int row, int column) const { return cells.contains({row, column}); }
    // The first recorded call that starts with `prefix`, or -1.
    int indexOf(const QString& prefix) const
    {
        // Comparing two results checks order: indexOf("Run(") greater than indexOf("B5.Value")
        // means the macro ran after B5 was written.
        for (int i = 0; i < calls.size(); ++i)
            if (calls.at(i).startsWith(prefix))
                return i;
        return -1;
    }

    void Connect() override { record(QStringLiteral("Connect")); }
    void Disconnect() override { record(QStringLiteral("Disconnect")); }
    void Run(const QString& macro, int arg1, int arg2, int arg3) override
    {
        record(QStringLiteral("Run(%1, %2, %3, %4)").arg(macro).arg(arg1).arg(arg2).arg(arg3));
    }
    void setVisible(bool visible) override { record(QStringLiteral("Visible = ") + flag(visible)); }
    void addWorkbook(const QString& templatePath) override
    {
        record(QStringLiteral("Workbooks.Add(%1)").arg(templatePath));
    }
    int worksheet(int index) override
    {
        record(QStringLiteral("Worksheets.Item(%1)").arg(index));
        // Index 1 always exists; with two added sheets, 3 is the last valid index and 4 throws.
        // The request line is already in `calls` either way.
        if (index < 1 || index > 1 + sheetNames.size())
            throw ExcelError(
                QStringLiteral("Индекс за пределами допустимого диапазона: в книге нет листа %1.").arg(index));
        return index;
    }
    int addWorksheet(const QString& name) override
    {
        record(QStringLiteral("Worksheets.Add(%1)").arg(name));
        // The name is kept only if checkWorksheetName returns. It is checked against the added
        // names and the first sheet's name, and the line is already recorded.
        checkWorksheetName(name, QStringList(sheetNames) << firstSheetName);
        sheetNames << name;
        // The first added sheet gets index 2.
        return 1 + sheetNames.size();
    }
    int worksheetCount() override
    {
        record(QStringLiteral("Worksheets.Count"));
        // The count includes the template's first sheet.
        return 1 + sheetNames.size();
    }
    void setValue(int sheet, const CellRect& rect, const CellValues& values) override
    {
        // A Text value becomes one quoted string, a Row value one bracketed list, and any other
        // shape a bracketed list of such lists, e.g. [["a", "b"], ["c", "d"]].
        QString text;
        if (values.shape == CellValues::Shape::Text)
            text = quoted(values.rows.value(0).value(0));
        else {
            QStringList rows;
            for (const QStringList& row : values.rows) {
                QStringList items;
                for (const QString& item : row)
                    items << quoted(item);
                rows << QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
            }
            text = values.shape == CellValues::Shape::Row
                       ? rows.value(0)
                       : QLatin1Char('[') + rows.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        record(at(sheet, rect) + QStringLiteral(".Value = ") + text);
        QMap<QPair<int, int>, QString>& texts = cellsOf(sheet);
        if (values.shape == CellValues::Shape::Text) {
            // A Text value fills every cell of the range with the same string: three cells for a
            // one-row, three-column range.
            for (int r = rect.top; r <= rect.bottom; ++r)
                for (int c = rect.left; c <= rect.right; ++c)
                    texts.insert({r, c}, values.rows.value(0).value(0));
            return;
        }
        // Values are laid from the range's top left cell, and each loop stops at whichever ends
        // first, the data or the range. Three rows of data in a two-row range drop the third row,
        // and cells the data does not reach keep their old text.
        for (int r = 0; r < values.rows.size() && rect.top + r <= rect.bottom; ++r)
            for (int c = 0; c < values.rows.at(r).size() && rect.left + c <= rect.right; ++c)
                texts.insert({rect.top + r, rect.left + c}, values.rows.at(r).at(c));
    }
    void setFontBold(int sheet, const CellRect& rect, bool bold) override
    {
        record(at(sheet, rect) + QStringLiteral(".Font.Bold = ") + flag(bold));
    }
    void setFontColorIndex(int sheet, const CellRect& rect, int index) override
    {
        record(at(sheet, rect) + QStringLiteral(".Font.ColorIndex = %1").arg(index));
    }
    void setInteriorColorIndex(int sheet, const CellRect& rect, int index) override
    {
        record(at(sheet, rect) + QStringLiteral(".Interior.ColorIndex = %1").arg(index));
    }
    void merge(int sheet, const CellRect& rect, bool across) override
    {
        record(at(sheet, rect) + QStringLiteral(".Merge(") + flag(across) + QLatin1Char(')'));
    }
    void setMergeCells(int sheet, const CellRect& rect, bool merge) override
    {
        record(at(sheet, rect) + QStringLiteral(".MergeCells = ") + flag(merge));
    }
    void setOrientation(int sheet, const CellRect& rect, int degrees) override
    {
        record(at(sheet, rect) + QStringLiteral(".Orientation = %1").arg(degrees));
    }
    void setHorizontalAlignment(int sheet, const CellRect& rect, int alignment) override
    {
        record(at(sheet, rect) + QStringLiteral(".HorizontalAlignment = %1").arg(alignment));
    }
    void setVerticalAlignment(int sheet, const CellRect& rect, int alignment) override
    {
        record(at(sheet, rect) + QStringLiteral(".VerticalAlignment = %1").arg(alignment));
    }
    void setWrapText(int sheet, const CellRect& rect, bool wrap) override
    {
        record(at(sheet, rect) + QStringLiteral(".WrapText = ") + flag(wrap));
    }
    void setColumnWidth(int sheet, const CellRect& rect, double characters) override
    {
        record(at(sheet, rect) + QStringLiteral(".ColumnWidth = %1").arg(characters));
    }
    void setBorderLineStyle(int sheet, const CellRect& rect, int border, int style) override
    {
        record(at(sheet, rect) + QStringLiteral(".Borders(%1).LineStyle = %2").arg(border).arg(style));
    }
    void setBorderWeight(int sheet, const CellRect& rect, int border, int weight) override
    {
        record(at(sheet, rect) + QStringLiteral(".Borders(%1).Weight = %2").arg(border).arg(weight));
    }
    // Rows 15 points high, columns 48 points wide.
    double rangeTop(int sheet, const CellRect& rect) override
    {
        record(at(sheet, rect) + QStringLiteral(".Top"));
        // Row 1 starts at 0, so a range whose top row is 4 starts at (4 − 1) × 15 = 45 points; by
        // the same rule, column C starts at 96.
        return (rect.top - 1) * 15.0;
    }
    double rangeLeft(int sheet, const CellRect& rect) override
    {
        record(at(sheet, rect) + QStringLiteral(".Left"));
        return (rect.left - 1) * 48.0;
    }
    double rangeWidth(int sheet, const CellRect& rect) override
    {
        record(at(sheet, rect) + QStringLiteral(".Width"));
        // Columns B to D make 3 × 48 = 144 points; a two-row range is 30 points high.
        return rect.columnCount() * 48.0;
    }
    double rangeHeight(int sheet, const CellRect& rect) override
    {
        record(at(sheet, rect) + QStringLiteral(".Height"));
        return rect.rowCount() * 15.0;
    }
    int insertPicture(int sheet, const QString& fileName) override
    {
        record(on(sheet) + QStringLiteral("Pictures.Insert(%1)").arg(fileName));
        // The size is read when the picture is inserted, so a test can still check it after the
        // file is removed; QFileInfo gives 0 for a missing file.
        insertedPictureSize = QFileInfo(fileName).size();
        return ++m_pictures;
    }
    int insertPicture(int sheet, const QImage& image) override
    {
        // The line is recorded before the null check, so an empty image leaves "image 0x0" in
        // `calls`, then throws and keeps the previous `insertedImage`.
        record(on(sheet) + QStringLiteral("Pictures.Insert(image %1x%2)").arg(image.width()).arg(image.height()));
        if (image.isNull())
            throw ExcelError(QStringLiteral("Не удается вставить рисунок: рисунок пуст."));
        insertedImage = image;
        return ++m_pictures;
    }
    void setPictureTop(int picture, double points) override
    {
        record(QStringLiteral("Picture%1.Top = %2").arg(picture).arg(points));
    }
    void setPictureLeft(int picture, double points) override
    {
        record(QStringLiteral("Picture%1.Left = %2").arg(picture).arg(points));
    }
    // Pictures of 480 × 360 points; margins of half an inch.
    double pictureWidth(int picture) override
    {
        record(QStringLiteral("Picture%1.Width").arg(picture));
        // Every picture number gets the same size, even one never inserted.
        return 480;
    }
    double pictureHeight(int picture) override
    {
        record(QStringLiteral("Picture%1.Height").arg(picture));
        return 360;
    }
    void setPageSetup(int sheet, PageItem item, int value) override
    {
        // `int(item)` indexes this array, so PageItem's values must map to positions 0 to 2 in
        // this order.
        static const char* const names[] = {"PaperSize", "Orientation", "Zoom"};
        record(on(sheet) + QStringLiteral("PageSetup.%1 = %2").arg(QLatin1String(names[int(item)])).arg(value));
    }
    void setPrintTitleRows(int sheet, const QString& rows) override
    {
        record(on(sheet) + QStringLiteral("PageSetup.PrintTitleRows = ") + rows);
    }
    double pageMargin(int sheet, Margin margin) override
    {
        static const char* const names[] = {"Left", "Right", "Top", "Bottom"};
        record(on(sheet) + QStringLiteral("PageSetup.%1Margin").arg(QLatin1String(names[int(margin)])));
        // Every margin reads as 36 points, which is half an inch at 72 points to the inch.
        return 36;
    }
    void addHPageBreak(int sheet, const CellRect& before) override
    {
        record(on(sheet) + QStringLiteral("HPageBreaks.Add(%1)").arg(before.a1()));
    }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
    // A call on a sheet after the first names it, as a reference to another sheet does: "Согласованность!B5".
    QString on(int sheet) const
    {
        // An index with no added name falls back to a generated name ending in the index. With
        // sheetNames {"A", "B"}, sheet 3 gives "B!" and sheet 5 the generated name with 5.
        return sheet <= 1 ? QString() : sheetNames.value(sheet - 2, QStringLiteral("Лист%1").arg(sheet)) + '!';
    }
    QString at(int sheet, const CellRect& rect) const { return on(sheet) + rect.a1(); }
    void record(const QString& call)
    {
        // The check comes before the line is kept, and an empty `failOn` never matches.
        if (!failOn.isEmpty() && call.startsWith(failOn))
            throw ExcelError(failure);
        calls << call;
    }

    // Both insertPicture overloads share this counter, so pictures are numbered 1, 2, 3… in insert
    // order whatever their source.
    int m_pictures = 0;
};
