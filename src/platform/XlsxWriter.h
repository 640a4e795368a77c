#pragma once

#include "platform/XlsxSheet.h"

#include <QString>

// Writes the workbook as an .xlsx file: every text as text, a format per look, merged areas, row heights, column
// widths and the pictures as PNG; the macros it names go into its custom document property "Macros". Raises
// ExcelError naming the file when it cannot be written.
void writeXlsxWorkbook(const QString& path, const XlsxWorkbook& book);
