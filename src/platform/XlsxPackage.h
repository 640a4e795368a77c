#pragma once

#include "platform/XlsxSheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

// The parts of a zipped spreadsheet package, read from a copy of the file in memory. Every failure raises
// ExcelError whose message is the reason alone, for the caller to say which file it was.
class XlsxPackage
{
public:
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
};

// Reads a workbook's first worksheet (texts, looks, merged areas, row heights, column widths) and the macros its
// custom document property "Macros" names, separated by ";". Raises ExcelError with the reason.
XlsxWorkbook readXlsxWorkbook(const QString& path);
