#pragma once

#include "platform/XlsxSheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

// The parts of a zipped spreadsheet package, read from a copy of the file in memory. Every failure raises
// ExcelError whose message is the reason alone, for the caller to say which file it was.
//
// A package comes from outside: the file, each part as it unpacks (whatever size the package declares for it), all
// the parts read together, and the sheets, cells and merged areas of a workbook are bounded well above what a
// template or a class list uses, so that a damaged or hostile file is refused rather than filling the memory.
class XlsxPackage
{
public:
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
    static constexpr qint64 MaxPartBytes = 32 * 1024 * 1024;
    static constexpr qint64 MaxUnpackedBytes = 64 * 1024 * 1024;
    static constexpr int MaxSheets = 255;
    static constexpr int MaxCells = 200000;
    static constexpr int MaxMergedAreas = 2000;
    // A merged area must lie within the part of the sheet a program of ours writes.
    static constexpr int MaxMergedRow = 65536;
    static constexpr int MaxMergedColumn = 1024;
    // The writer fills every cell of a merged area.
    static constexpr qint64 MaxMergedCells = 1000000;

    explicit XlsxPackage(const QString& path);
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    QStringList entries() const;
    bool contains(const QString& name) const;
    QByteArray read(const QString& name) const;

private:
    QByteArray m_data;
    zip* m_zip = nullptr;
    mutable qint64 m_unpacked = 0; // by every read so far
};

enum class XlsxSheetsRead
{
    All,
    First // a file from outside of which only the first sheet is used: the others are neither read nor counted
};

// Reads a workbook's worksheets in order (names, texts, looks, merged areas, row heights, column widths, page setup;
// not pictures) and the macros its custom document property "Macros" names, separated by ";". Raises ExcelError with
// the reason.
XlsxWorkbook readXlsxWorkbook(const QString& path, XlsxSheetsRead which = XlsxSheetsRead::All);
