#pragma once

#include "platform/XlsxApplication.h"

#include <QString>

#include <functional>
#include <memory>

// The workbook template of the results export, Templates/Koltra.xlt, and the macro it names.
namespace KoltraTemplate {

// Writes the template: the title, the labels of the header block, column widths that suit the member table and the
// rank matrix, and the custom document property "Macros" naming "CreateTable". Raises ExcelError on failure.
void writeTemplate(const QString& path);

// The macro "CreateTable": the headings (rows 10 and 11) and the frame of the member table for n members, in the
// layout given by whether the names are hidden (nameHidden == 1) and the expert marks shown (showExpert == 1).
void CreateTable(XlsxSheet& sheet, int n, int nameHidden, int showExpert);

// The application the export uses, with the template's macro.
std::unique_ptr<XlsxApplication> makeApplication(const QString& folder, const QString& baseName,
                                                 std::function<void(const QString&)> open);

} // namespace KoltraTemplate
