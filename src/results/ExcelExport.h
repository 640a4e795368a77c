#pragma once

#include <QString>

#include <functional>

class Dataset;
class ExcelApplication;

// Writes what the results window shows into a new workbook made from the template: the header block, the member
// table of the current view, the rank matrix with its axis titles and a picture of the chart. The export only reads
// what it is given; the result table is back on its row, with its display on, when the export ends.
namespace ExcelExport {

// What the results window shows, as the export reads it.
struct Source
{
    Dataset* resultTable = nullptr; // walked from its first row in its present order
    QString title;                  // the texts the window's labels show
    QString groupName;
    QString testDate;
    QString comments;     // of the group
    int raterCount = -1;  // how many raters the view read, written below the header block; -1: not written
    QString damageNotice; // the warning about damaged score rows, above the header block when there is one
    bool nameShown = true;
    int isShowExpert = 1; // the expert marks are exported when it is 1
    // The text of the rank matrix's cell [column, row]; column 0 holds the row headers.
    std::function<QString(int column, int row)> rankCell;
    // Saves the whole chart, at its present size, as a BMP file; raises an error when it cannot.
    std::function<void(const QString& fileName)> saveChart;
};

// The name of the workbook of a view: the group's name and the view's title. A long group name is shortened so
// that the title, which tells the views' workbooks apart, always stays in the file name.
QString documentName(const QString& groupName, const QString& title);

// Where the template lies below the program's folder.
QString templatePath(const QString& programFolder);
// Where the chart's picture waits to be inserted, under a name of its own for each export: the system's temporary
// folder.
QString pictureFolder();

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

// The export after the template was found: starts the application, fills its first sheet from the template, sets
// it up for printing, shows the workbook and lets go. Whatever fails after the start, the application is shown
// with what was written so far and let go, the result table is restored and the chart's picture removed; then the
// error goes on to the caller.
void run(ExcelApplication& ToExcel, const QString& templatePath, const QString& pictureFolder, const Source& source);

} // namespace ExcelExport
