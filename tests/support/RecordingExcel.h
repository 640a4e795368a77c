#pragma once

#include "platform/ExcelApplication.h"

#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <QStringList>

#include <functional>

// A spreadsheet application that records every call as one line of text ("B5.Value = \"…\"",
// "B15:C15.Font.Bold = true", "Run(CreateTable, 1, 0, 1)") and keeps the cell texts, so a test can check the order
// of the operations and the cells. A call whose line starts with the text given to failOn raises an error instead.
class RecordingExcel : public ExcelApplication
{
public:
    QStringList calls;
    QMap<QPair<int, int>, QString> cells; // (row, column) → text
    QString failOn;
    QString failure = QStringLiteral("Отказ электронной таблицы");
    qint64 insertedPictureSize = -1; // the size of the picture file when it was inserted
    // Runs when the double goes, for a test whose double the code under test owns.
    std::function<void(const RecordingExcel&)> whenReleased;

    RecordingExcel() = default;
    RecordingExcel(const RecordingExcel&) = delete;
    RecordingExcel& operator=(const RecordingExcel&) = delete;
    ~RecordingExcel() override
    {
        if (whenReleased)
            whenReleased(*this);
    }

    QString cell(int row, int column) const { return cells.value({row, column}); }
    bool hasCell(int row, int column) const { return cells.contains({row, column}); }
    // The first recorded call that starts with `prefix`, or -1.
    int indexOf(const QString& prefix) const
    {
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
        return index;
    }
    void setValue(int, const CellRect& rect, const CellValues& values) override
    {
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
        record(rect.a1() + QStringLiteral(".Value = ") + text);
        if (values.shape == CellValues::Shape::Text) {
            fill(rect, values.rows.value(0).value(0));
            return;
        }
        for (int r = 0; r < values.rows.size() && rect.top + r <= rect.bottom; ++r)
            for (int c = 0; c < values.rows.at(r).size() && rect.left + c <= rect.right; ++c)
                cells.insert({rect.top + r, rect.left + c}, values.rows.at(r).at(c));
    }
    void setFontBold(int, const CellRect& rect, bool bold) override
    {
        record(rect.a1() + QStringLiteral(".Font.Bold = ") + flag(bold));
    }
    void setFontColorIndex(int, const CellRect& rect, int index) override
    {
        record(rect.a1() + QStringLiteral(".Font.ColorIndex = %1").arg(index));
    }
    void setInteriorColorIndex(int, const CellRect& rect, int index) override
    {
        record(rect.a1() + QStringLiteral(".Interior.ColorIndex = %1").arg(index));
    }
    void merge(int, const CellRect& rect, bool across) override
    {
        record(rect.a1() + QStringLiteral(".Merge(") + flag(across) + QLatin1Char(')'));
    }
    void setMergeCells(int, const CellRect& rect, bool merge) override
    {
        record(rect.a1() + QStringLiteral(".MergeCells = ") + flag(merge));
    }
    void setOrientation(int, const CellRect& rect, int degrees) override
    {
        record(rect.a1() + QStringLiteral(".Orientation = %1").arg(degrees));
    }
    void setHorizontalAlignment(int, const CellRect& rect, int alignment) override
    {
        record(rect.a1() + QStringLiteral(".HorizontalAlignment = %1").arg(alignment));
    }
    void setVerticalAlignment(int, const CellRect& rect, int alignment) override
    {
        record(rect.a1() + QStringLiteral(".VerticalAlignment = %1").arg(alignment));
    }
    void setBorderLineStyle(int, const CellRect& rect, int border, int style) override
    {
        record(rect.a1() + QStringLiteral(".Borders(%1).LineStyle = %2").arg(border).arg(style));
    }
    void setBorderWeight(int, const CellRect& rect, int border, int weight) override
    {
        record(rect.a1() + QStringLiteral(".Borders(%1).Weight = %2").arg(border).arg(weight));
    }
    // Rows 15 points high, columns 48 points wide.
    double rangeTop(int, const CellRect& rect) override
    {
        record(rect.a1() + QStringLiteral(".Top"));
        return (rect.top - 1) * 15.0;
    }
    double rangeLeft(int, const CellRect& rect) override
    {
        record(rect.a1() + QStringLiteral(".Left"));
        return (rect.left - 1) * 48.0;
    }
    double rangeWidth(int, const CellRect& rect) override
    {
        record(rect.a1() + QStringLiteral(".Width"));
        return rect.columnCount() * 48.0;
    }
    double rangeHeight(int, const CellRect& rect) override
    {
        record(rect.a1() + QStringLiteral(".Height"));
        return rect.rowCount() * 15.0;
    }
    int insertPicture(int, const QString& fileName) override
    {
        record(QStringLiteral("Pictures.Insert(%1)").arg(fileName));
        insertedPictureSize = QFileInfo(fileName).size();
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
        return 480;
    }
    double pictureHeight(int picture) override
    {
        record(QStringLiteral("Picture%1.Height").arg(picture));
        return 360;
    }
    void setPageSetup(int, PageItem item, int value) override
    {
        static const char* const names[] = {"PaperSize", "Orientation", "Zoom"};
        record(QStringLiteral("PageSetup.%1 = %2").arg(QLatin1String(names[int(item)])).arg(value));
    }
    void setPrintTitleRows(int, const QString& rows) override
    {
        record(QStringLiteral("PageSetup.PrintTitleRows = ") + rows);
    }
    double pageMargin(int, Margin margin) override
    {
        static const char* const names[] = {"Left", "Right", "Top", "Bottom"};
        record(QStringLiteral("PageSetup.%1Margin").arg(QLatin1String(names[int(margin)])));
        return 36;
    }
    void addHPageBreak(int, const CellRect& before) override
    {
        record(QStringLiteral("HPageBreaks.Add(%1)").arg(before.a1()));
    }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
    void fill(const CellRect& rect, const QString& text)
    {
        for (int r = rect.top; r <= rect.bottom; ++r)
            for (int c = rect.left; c <= rect.right; ++c)
                cells.insert({r, c}, text);
    }
    void record(const QString& call)
    {
        if (!failOn.isEmpty() && call.startsWith(failOn))
            throw ExcelError(failure);
        calls << call;
    }

    int m_pictures = 0;
};
