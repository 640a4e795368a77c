#pragma once

#include "platform/ExcelApplication.h"
#include "platform/XlsxSheet.h"

#include <QHash>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// A file name (without its ending) made of a title: characters a file name cannot hold become "_", one blank between
// words, no dot at the end; an empty name is "Книга".
QString fileNameOf(const QString& baseName);

// The spreadsheet application on a workbook held in memory. A workbook is added from an .xlsx template; making the
// application visible saves it as a new file in the output folder and hands that file to `open`. The template's
// macros are our own code: a macro runs when the template names it in its custom document property "Macros" and an
// implementation of that name was registered.
class XlsxApplication : public ExcelApplication
{
public:
    using Macro = std::function<void(XlsxSheet& sheet, int arg1, int arg2, int arg3)>;

    XlsxApplication(QString folder, QString baseName, std::function<void(const QString& path)> open);

    void setMacro(const QString& name, Macro macro);
    // The locale a text given to Value is read in when it may be a number; the user's by default.
    void setLocale(const QLocale& locale) { m_locale = locale; }
    // The file the workbook was saved as; empty before.
    const QString& savedFile() const { return m_savedFile; }
    // The active workbook; null before one was added.
    const XlsxWorkbook* workbook() const { return m_book ? &*m_book : nullptr; }

    // A file in `folder` named after `baseName` that does not exist yet: characters a file name cannot hold become
    // "_", an empty name is "Книга", and " (2)", " (3)", … keep an existing file from being overwritten.
    static QString newFilePath(const QString& folder, const QString& baseName);

    void Connect() override;
    void Disconnect() override;
    void Run(const QString& macro, int arg1, int arg2, int arg3) override;
    void setVisible(bool visible) override;

    void addWorkbook(const QString& templatePath) override;
    int worksheet(int index) override;
    int addWorksheet(const QString& name) override;
    int worksheetCount() override;
    void setValue(int sheet, const CellRect& rect, const CellValues& values) override;
    void setFontBold(int sheet, const CellRect& rect, bool bold) override;
    void setFontColorIndex(int sheet, const CellRect& rect, int index) override;
    void setInteriorColorIndex(int sheet, const CellRect& rect, int index) override;
    void merge(int sheet, const CellRect& rect, bool across) override;
    void setMergeCells(int sheet, const CellRect& rect, bool merge) override;
    void setOrientation(int sheet, const CellRect& rect, int degrees) override;
    void setHorizontalAlignment(int sheet, const CellRect& rect, int alignment) override;
    void setVerticalAlignment(int sheet, const CellRect& rect, int alignment) override;
    void setWrapText(int sheet, const CellRect& rect, bool wrap) override;
    void setColumnWidth(int sheet, const CellRect& rect, double characters) override;
    void setBorderLineStyle(int sheet, const CellRect& rect, int border, int style) override;
    void setBorderWeight(int sheet, const CellRect& rect, int border, int weight) override;
    double rangeTop(int sheet, const CellRect& rect) override;
    double rangeLeft(int sheet, const CellRect& rect) override;
    double rangeWidth(int sheet, const CellRect& rect) override;
    double rangeHeight(int sheet, const CellRect& rect) override;
    int insertPicture(int sheet, const QString& fileName) override;
    int insertPicture(int sheet, const QImage& image) override;
    void setPictureTop(int picture, double points) override;
    void setPictureLeft(int picture, double points) override;
    double pictureWidth(int picture) override;
    double pictureHeight(int picture) override;
    void setPageSetup(int sheet, PageItem item, int value) override;
    void setPrintTitleRows(int sheet, const QString& rows) override;
    double pageMargin(int sheet, Margin margin) override;
    void addHPageBreak(int sheet, const CellRect& before) override;

private:
    void checkConnected() const;
    XlsxWorkbook& book();
    // The sheet of a call on a range, after checking the call, the sheet and the range.
    XlsxSheet& sheet(int index, const CellRect& rect);
    XlsxPicture& picture(int id);
    // A text into one cell, made a number as the spreadsheet program would.
    void setCell(XlsxSheet& sheet, int row, int column, const QString& text) const;

    QString m_folder;
    QString m_baseName;
    std::function<void(const QString&)> m_open;
    QLocale m_locale;
    QHash<QString, Macro> m_macros; // by lower-case name: macro names ignore case
    bool m_connected = false;
    std::optional<XlsxWorkbook> m_book;
    QVector<std::pair<int, int>> m_pictures; // by id - 1: the sheet's index and the picture's index on it
    bool m_bookSaved = false;
    QString m_savedFile;
};
