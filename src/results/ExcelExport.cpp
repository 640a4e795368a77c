#include "results/ExcelExport.h"

#include "data/DataLocation.h"
#include "platform/ExcelApplication.h"
#include "results/GroupConsistency.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace ExcelExport {

namespace {

// An A4 page across, in points.
constexpr double PageWidth = 841.9;
constexpr double PageHeight = 595.3;
constexpr int HeadingRow = 10;
// Below half size the member table's names get too small to read on paper.
constexpr double MinimumScale = 0.5;

// Shows the application with what it holds and lets go of it, when the export ends in any way. An error of its own
// goes on to the caller only when no other error is already on its way: that one is the one to report.
class ShowAndRelease
{
public:
    explicit ShowAndRelease(ExcelApplication& app) : m_app(app) {}
    ~ShowAndRelease() noexcept(false)
    {
        const bool failing = std::uncaught_exceptions() > m_uncaught;
        try {
            m_app.setVisible(true);
        } catch (...) {
            release();
            if (!failing)
                throw;
            return;
        }
        release();
    }
    ShowAndRelease(const ShowAndRelease&) = delete;
    ShowAndRelease& operator=(const ShowAndRelease&) = delete;

private:
    void release() noexcept
    {
        try {
            m_app.Disconnect();
        } catch (const std::exception& e) {
            qWarning("Spreadsheet not released: %s", e.what());
        }
    }

    ExcelApplication& m_app;
    int m_uncaught = std::uncaught_exceptions();
};

QString markText(bool mark)
{
    return mark ? QStringLiteral("+") : QString();
}

void writeMemberTable(ExcelWorksheet& sheet, const Source& source)
{
    const ResultViews::ViewResult& result = *source.result;
    const MemberColumns columns = memberColumns(source.nameShown, source.isShowExpert == 1);
    QVector<int> order = source.order;
    if (order.isEmpty())
        for (int k = 0; k < result.size(); ++k)
            order << k;
    int row = FirstMemberRow;
    for (int k : order) {
        if (k < 0 || k >= result.size())
            continue;
        const ResultViews::Member& member = result.members.at(k);
        const ResultViews::MemberResult& r = result.rows.at(k);
        const auto write = [&](int column, const QString& text) {
            if (column > 0)
                sheet.Cells().Item(row, column).setValue(text);
        };
        write(columns.number, QString::number(member.number));
        write(columns.name, member.fio);
        write(columns.member, markText(member.isMember));
        write(columns.expert, markText(member.isExpert));
        write(columns.rangC, QString::number(r.rangC));
        write(columns.ballC, r.ballCText);
        write(columns.rangM, QString::number(r.rangM));
        write(columns.ballM, r.ballMText);
        ++row;
    }
}

void writeMatrix(ExcelWorksheet& sheet, const Source& source, int n)
{
    const auto cell = [&sheet](int row, int column) { return sheet.Cells().Item(row, column); };
    const int headerRow = n + 14;

    QStringList header{QString()};
    for (int k = 1; k <= n; ++k) {
        header << source.result->cellText(0, k);
        cell(headerRow + k, 2).setValue(header.last());
    }
    ExcelRange headerRange = sheet.Range(cell(headerRow, 2), cell(headerRow, n + 2));
    ExcelRange headerColumn = sheet.Range(cell(headerRow, 2), cell(2 * n + 14, 2));
    headerRange.setValue(header);
    headerRange.Font().setBold(true);
    headerColumn.Font().setBold(true);
    headerRange.Font().setColorIndex(Excel::DarkBlue);
    headerColumn.Font().setColorIndex(Excel::DarkBlue);
    headerRange.Interior().setColorIndex(Excel::LightGrey);
    headerColumn.Interior().setColorIndex(Excel::LightGrey);

    sheet.Range(cell(n + 13, 2), cell(n + 13, n + 2)).Merge(true);
    ExcelRange title = cell(n + 13, 2);
    title.Font().setColorIndex(Excel::DarkBlue);
    title.Font().setBold(true);
    title.setValue(QStringLiteral("Способности"));

    ExcelRange side = sheet.Range(cell(headerRow, 1), cell(2 * n + 14, 1));
    side.setMergeCells(true);
    side.setOrientation(90);
    side.setHorizontalAlignment(Excel::xlRight);
    side.setVerticalAlignment(Excel::xlCenter);
    ExcelRange sideTitle = cell(headerRow, 1);
    sideTitle.Font().setColorIndex(Excel::DarkBlue);
    sideTitle.Font().setBold(true);
    sideTitle.setValue(QStringLiteral("Моральные качества"));

    // An empty group has no body: its range would run backwards over the header cell.
    if (n > 0) {
        QVector<QStringList> body(n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                body[i - 1] << source.result->cellText(j, i);
        sheet.Range(cell(n + 15, 3), cell(2 * n + 14, n + 2)).setValue(body);
    }

    ExcelRange whole = sheet.Range(cell(headerRow, 2), cell(2 * n + 14, n + 2));
    for (int border : {Excel::xlEdgeTop, Excel::xlEdgeLeft, Excel::xlEdgeBottom, Excel::xlEdgeRight,
                       Excel::xlInsideVertical, Excel::xlInsideHorizontal}) {
        ExcelBorder line = whole.Borders().Item(border);
        line.setLineStyle(Excel::xlContinuous);
        line.setWeight(Excel::xlThin);
    }
}

std::optional<ExcelPicture> insertChart(ExcelWorksheet& sheet, const Source& source, int n)
{
    ExcelRange title = sheet.Cells().Item(2 * n + 16, 2);
    title.Font().setColorIndex(Excel::DarkBlue);
    title.Font().setBold(true);
    title.setValue(QStringLiteral("График"));
    if (source.chart.isNull())
        return std::nullopt;
    ExcelPicture picture = sheet.Pictures().Insert(source.chart);
    const QString corner = QStringLiteral("B%1").arg(2 * n + 17);
    picture.setTop(sheet.Range(corner, corner).Top());
    picture.setLeft(sheet.Range(corner, corner).Left());
    return picture;
}

// The second sheet: a row per rater with his circular triads, consistency and its chance on both criteria, and the
// group's agreement below, in the texts of the window's page.
void writeConsistency(ExcelApplication& ToExcel, const Source& source)
{
    using namespace ResultViews::ConsistencyText;
    if (!source.result->consistency)
        return;
    const GroupConsistency& group = *source.result->consistency;
    ExcelWorksheet sheet = ToExcel.Worksheets().Add(ConsistencySheet);
    const auto cell = [&sheet](int row, int column) { return sheet.Cells().Item(row, column); };
    const auto bold = [](ExcelRange range, int color) {
        range.Font().setBold(true);
        range.Font().setColorIndex(color);
    };

    ExcelRange heading = cell(1, 1);
    heading.setValue(QStringLiteral("Согласованность оценщиков"));
    bold(heading, Excel::DarkBlue);
    cell(2, 1).setValue(QStringLiteral("Группа:"));
    cell(2, 2).setValue(source.groupName);
    cell(3, 1).setValue(QStringLiteral("Дата:"));
    cell(3, 2).setValue(source.testDate);

    // Titles in two rows: a criterion's title spans its three columns.
    constexpr int TitleRow = 5;
    const QStringList titles = columnTitles();
    for (int k = 0; k < titles.size(); ++k) {
        const QString upper = titles.at(k).section(QLatin1Char('|'), 0, 0);
        const QString lower = titles.at(k).section(QLatin1Char('|'), 1);
        if (lower.isEmpty()) {
            sheet.Range(cell(TitleRow, k + 1), cell(TitleRow + 1, k + 1)).setMergeCells(true);
            cell(TitleRow, k + 1).setValue(upper);
        } else {
            if (k == DC || k == DM) {
                sheet.Range(cell(TitleRow, k + 1), cell(TitleRow, k + 3)).Merge(true);
                cell(TitleRow, k + 1).setValue(upper);
            }
            cell(TitleRow + 1, k + 1).setValue(lower);
        }
    }
    ExcelRange titleRange = sheet.Range(cell(TitleRow, 1), cell(TitleRow + 1, ColumnCount));
    bold(titleRange, Excel::DarkBlue);
    titleRange.Interior().setColorIndex(Excel::LightGrey);
    titleRange.setHorizontalAlignment(Excel::xlCenter);
    titleRange.setVerticalAlignment(Excel::xlCenter);

    int row = TitleRow + 2;
    for (const RaterConsistency& rater : group.raters) {
        sheet.Range(cell(row, 1), cell(row, ColumnCount)).setValue(raterRow(rater));
        if (rater.likeRandom())
            cell(row, Mark + 1).Interior().setColorIndex(Excel::LightOrange);
        ++row;
    }
    const int lastRater = row - 1;
    ExcelRange table = sheet.Range(cell(TitleRow, 1), cell(std::max(lastRater, TitleRow + 1), ColumnCount));
    for (int border : {Excel::xlEdgeTop, Excel::xlEdgeLeft, Excel::xlEdgeBottom, Excel::xlEdgeRight,
                       Excel::xlInsideVertical, Excel::xlInsideHorizontal}) {
        ExcelBorder line = table.Borders().Item(border);
        line.setLineStyle(Excel::xlContinuous);
        line.setWeight(Excel::xlThin);
    }
    const double widths[ColumnCount] = {5, 34, 7, 8, 8, 7, 8, 8, 28};
    for (int k = 0; k < ColumnCount; ++k)
        cell(1, k + 1).setColumnWidth(widths[k]);

    row = lastRater + 2;
    ExcelRange agreement = cell(row, 1);
    agreement.setValue(QStringLiteral("Согласованность группы (коэффициент конкордации Кендалла W):"));
    bold(agreement, Excel::DarkBlue);
    for (const QString& line : agreementLines(group))
        cell(++row, 1).setValue(line);

    ExcelPageSetup page = sheet.PageSetup();
    page.setPaperSize(Excel::xlPaperA4);
    page.setOrientation(Excel::xlLandscape);
    page.setPrintTitleRows(QStringLiteral("$%1:$%2").arg(TitleRow).arg(TitleRow + 1));
}

// Printing: A4 across; the member table's two heading rows atop every page; the rank matrix and the chart each
// from a new page. A sheet prints at one scale: it fits the member table and the chart to the page's width, and the
// matrix and the chart each to one page's height. A scale rather than fitting to pages: the spreadsheet program
// ignores manual page breaks while it fits a sheet to pages.
void setUpPrinting(ExcelWorksheet& sheet, int n, int tableLastColumn, std::optional<ExcelPicture>& picture)
{
    const auto cell = [&sheet](int row, int column) { return sheet.Cells().Item(row, column); };
    ExcelPageSetup page = sheet.PageSetup();
    page.setPaperSize(Excel::xlPaperA4);
    page.setOrientation(Excel::xlLandscape);
    page.setPrintTitleRows(QStringLiteral("$%1:$%2").arg(HeadingRow).arg(HeadingRow + 1));
    sheet.HPageBreaks().Add(cell(n + 13, 1));
    sheet.HPageBreaks().Add(cell(2 * n + 16, 1));

    // One call a statement, so that the calls reach the spreadsheet in this order.
    double width = PageWidth - page.LeftMargin();
    width -= page.RightMargin();
    double height = PageHeight - page.TopMargin();
    height -= page.BottomMargin();
    height -= sheet.Range(cell(HeadingRow, 1), cell(HeadingRow + 1, 1)).Height(); // the titles print atop each page
    const double tableWidth = sheet.Range(cell(1, 1), cell(1, tableLastColumn)).Width();
    const double matrixWidth = sheet.Range(cell(1, 1), cell(1, n + 2)).Width();
    const double matrixHeight = sheet.Range(cell(n + 13, 1), cell(2 * n + 14, 1)).Height();
    double chartWidth = sheet.Range(cell(1, 1), cell(1, 1)).Width();
    if (picture)
        chartWidth += picture->Width();
    double chartHeight = sheet.Range(cell(2 * n + 16, 1), cell(2 * n + 16, 1)).Height();
    if (picture)
        chartHeight += picture->Height();
    // The member table and the chart set the scale; the matrix is fitted to its page as long as the scale stays
    // readable, and a larger one prints over several pages at that scale.
    const double readable = std::min({1.0, width / std::max(tableWidth, chartWidth), height / chartHeight});
    const double matrixFit = std::min(width / matrixWidth, height / matrixHeight);
    const double fit = std::min(readable, std::max(matrixFit, MinimumScale));
    // A little room for the spreadsheet program's own rounding of widths.
    page.setZoom(std::clamp(int(std::floor(fit * 98)), 10, 100));
}

} // namespace

QString documentName(const QString& groupName, const QString& title)
{
    constexpr int MaxGroupLength = 50;
    QString group = groupName.simplified();
    if (group.size() > MaxGroupLength)
        group = group.left(MaxGroupLength - 1).trimmed() + QStringLiteral("…");
    return group + QStringLiteral(" - ") + title;
}

QString templatePath(const QString& programFolder)
{
    return DataLocation::portable(programFolder).templateFile();
}

MemberColumns memberColumns(bool nameShown, bool expertShown)
{
    MemberColumns columns;
    int next = 4;
    if (nameShown) {
        columns.name = next;
        next = 12;
    }
    columns.member = next++;
    if (expertShown)
        columns.expert = next++;
    columns.rangC = next;
    columns.ballC = next + 2;
    columns.rangM = next + 6;
    columns.ballM = next + 8;
    return columns;
}

void run(ExcelApplication& ToExcel, const QString& templatePath, const Source& source)
{
    const int n = source.result->size();
    ToExcel.Connect();
    const ShowAndRelease finish(ToExcel);

    ToExcel.Workbooks().Add(templatePath);
    ExcelWorksheet sheet = ToExcel.Worksheets().Item(1);

    const QString header[] = {source.title, source.groupName, source.testDate, source.comments};
    for (int k = 0; k < 4; ++k) {
        const QString name = QStringLiteral("B%1").arg(5 + k);
        sheet.Range(name, name).setValue(header[k]);
    }

    if (!source.damageNotice.isEmpty()) {
        ExcelRange warning = sheet.Range(QStringLiteral("B4"), QStringLiteral("B4"));
        warning.setValue(source.damageNotice);
        warning.Font().setBold(true);
        warning.Font().setColorIndex(Excel::DarkRed);
    }
    if (source.writeRaterCount) {
        // Under the template's labels and in their look: what the view's figures rest on.
        ExcelRange label = sheet.Range(QStringLiteral("A9"), QStringLiteral("A9"));
        label.setValue(QStringLiteral("Оценщиков:"));
        label.Font().setBold(true);
        label.setHorizontalAlignment(Excel::xlRight);
        ExcelRange count = sheet.Range(QStringLiteral("B9"), QStringLiteral("B9"));
        count.setValue(QString::number(source.result->raterCount));
        count.Font().setBold(true);
        count.Font().setColorIndex(Excel::DarkBlue);
        count.setHorizontalAlignment(Excel::xlLeft);
    }

    ToExcel.Run(QStringLiteral("CreateTable"), n, source.nameShown ? 0 : 1, source.isShowExpert);
    writeMemberTable(sheet, source);
    writeMatrix(sheet, source, n);
    std::optional<ExcelPicture> chart = insertChart(sheet, source, n);
    // The moral score's field is four columns wide.
    setUpPrinting(sheet, n, memberColumns(source.nameShown, source.isShowExpert == 1).ballM + 3, chart);
    writeConsistency(ToExcel, source);
}

} // namespace ExcelExport
