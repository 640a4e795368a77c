#pragma once

#include "platform/XlsxSheet.h"

#include <QString>

// Writes the workbook as an .xlsx file, its sheets in order, each with its name, page setup, column widths, row
// heights, merged areas, every text as text and its pictures as PNG; one format per distinct look of the workbook; the
// macros it names go into its custom document property "Macros". Raises ExcelError naming the file when it cannot be
// written.
void writeXlsxWorkbook(const QString& path, const XlsxWorkbook& book);
