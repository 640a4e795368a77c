#pragma once

#include "results/ResultViews.h"

#include <QImage>
#include <QString>
#include <QVector>

class ExcelApplication;

// Writes a view of the results window into a new workbook made from the template: on the first sheet the header
// block, the member table, the rank matrix with its axis titles and a picture of the chart; on a second sheet
// "Согласованность" the raters' consistency and the group's agreement. The export only reads what it is given.
namespace ExcelExport {

// What the export writes: the view's result as the core computed it, with what only the window knows.
struct Source
{
    const ResultViews::ViewResult* result = nullptr;
    QVector<int> order; // the result's rows in the order the window lists them; empty: the order of numbers
    QString title;      // the texts the window's labels show
    QString groupName;
    QString testDate;
    QString comments;     // of the group
    bool writeRaterCount = true; // how many raters the view read, below the header block
    QString damageNotice; // the warning about damaged score rows, above the header block when there is one
    bool nameShown = true;
    int isShowExpert = 1; // the expert marks are exported when it is 1
    QImage chart;         // the chart as drawn for paper; none: no picture
};

// The name of the workbook of a view: the group's name and the view's title. A long group name is shortened so
// that the title, which tells the views' workbooks apart, always stays in the file name.
QString documentName(const QString& groupName, const QString& title);

// Where the template lies below the program's folder.
QString templatePath(const QString& programFolder);

// The first sheet row of the member table, and the sheet columns of its fields for the four layouts.
constexpr int FirstMemberRow = 12;
struct MemberColumns
{
    int number = 2;
    int name = 0; // 0: not written
    int member = 0;
    int expert = 0; // 0: not written
    int rangC = 0;
    int ballC = 0;
    int rangM = 0;
    int ballM = 0;
};
MemberColumns memberColumns(bool nameShown, bool expertShown);

// The name of the second sheet.
inline const QString ConsistencySheet = QStringLiteral("Согласованность");

// The export after the template was found: starts the application, fills its first sheet from the template, sets
// it up for printing, adds the consistency sheet, shows the workbook and lets go. Whatever fails after the start,
// the application is shown with what was written so far and let go; then the error goes on to the caller.
void run(ExcelApplication& ToExcel, const QString& templatePath, const Source& source);

} // namespace ExcelExport
