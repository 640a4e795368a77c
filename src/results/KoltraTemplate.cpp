/*
 * Builds the results export's workbook template and the CreateTable macro that lays the member
 * table onto a sheet made from it. writeTemplate writes a landscape A4 sheet with the title, the
 * labels of the header block and a grid of square columns, and records the macro's name in the
 * workbook. makeApplication registers CreateTable under that name, so the application can run it
 * on the sheet. CreateTable works out every column position from two layout flags, draws the
 * headings in rows 10 and 11 and frames one row per member from row 12 on.
 */
#include "results/KoltraTemplate.h"

#include "platform/XlsxWriter.h"

namespace KoltraTemplate {

namespace {

// Column A holds the labels of the header block. The columns from B on are one grid of square cells, as wide as the
// rows are high, for the rank matrix; eight of them (D:K) take a full name of some 30 letters.
constexpr double LabelWidth = 18; // 131 px
// Matches the 28-pixel row height, so the cells of the rank matrix come out square.
const double GridWidth = XlsxSheet::widthForPixels(28);
constexpr double GridRowHeight = 21; // 28 px
// The grid widths run from column 2 to column 256.
constexpr int GridColumns = 256;

const QRgb HeadingFill = qRgb(0xD9, 0xD9, 0xD9);
const QRgb ValueColor = qRgb(0x00, 0x00, 0x80);

// The headings take two rows; the member table begins right under them, at the same row 12 the
// export writes its members to.
constexpr int HeadingRow = 10;
constexpr int SubheadingRow = 11;
constexpr int FirstMemberRow = 12;

// Only the outer edges of the range are drawn; no lines inside it.
void box(XlsxSheet& sheet, const CellRect& rect, const QString& line)
{
    for (int edge : {Excel::xlEdgeLeft, Excel::xlEdgeTop, Excel::xlEdgeBottom, Excel::xlEdgeRight})
        sheet.setBorder(rect, edge, line);
}

// One cell of the table's frame, merged over its columns (and rows), with thin lines around it.
void frameCell(XlsxSheet& sheet, const CellRect& rect, const std::function<void(XlsxStyle&)>& look)
{
    sheet.merge(rect);
    sheet.changeStyle(rect, look);
    box(sheet, rect, QStringLiteral("thin"));
}

void heading(XlsxSheet& sheet, const CellRect& rect, const QString& title, int rotation = 0)
{
    // The text goes into the top-left cell, the one the merged range shows.
    sheet.setText(rect.top, rect.left, title);
    frameCell(sheet, rect, [rotation](XlsxStyle& style) {
        style.font.bold = true;
        style.fill = HeadingFill;
        style.horizontal = QStringLiteral("center");
        style.vertical = QStringLiteral("center");
        style.wrap = true;
        style.rotation = rotation;
    });
}

} // namespace

void writeTemplate(const QString& path)
{
    XlsxWorkbook book;
    // The name here must match the one makeApplication registers with setMacro.
    book.macros = QStringList{QStringLiteral("CreateTable")};
    XlsxSheet& sheet = book.sheet;
    sheet.name = QStringLiteral("Результаты");
    // A4 across with narrow margins; the export sets the scale and the page breaks for what it writes.
    sheet.page.paperSize = XlsxPageSetup::PaperA4;
    sheet.page.landscape = true;
    sheet.page.fitToPageWidth = true;
    sheet.page.leftMargin = sheet.page.rightMargin = 0.5;
    sheet.page.topMargin = sheet.page.bottomMargin = 0.6;
    sheet.setDefaultRowHeight(GridRowHeight);
    // Column A holds the labels, every other column is a grid column.
    sheet.setColumnWidth(1, 1, LabelWidth);
    sheet.setColumnWidth(2, GridColumns, GridWidth);

    sheet.setText(2, 2, QStringLiteral("Методика оценки уровня развития группы \"Ласпен\""));
    sheet.changeStyle(CellRect::cell(2, 2), [](XlsxStyle& style) {
        style.font.bold = true;
        style.font.size = 14;
    });
    sheet.setRowHeight(2, 27);
    sheet.setText(3, 2, QStringLiteral("Результаты оценивания"));
    sheet.changeStyle(CellRect::cell(3, 2), [](XlsxStyle& style) {
        style.font.italic = true;
        style.font.size = 12;
        style.font.color = qRgb(0x59, 0x59, 0x59);
    });

    const QString labels[] = {QStringLiteral("Вид результатов:"), QStringLiteral("Группа:"), QStringLiteral("Дата:"),
                              QStringLiteral("Комментарии:")};
    // Labels go in rows 5 to 8 of column A; the export writes the values beside them in column B,
    // which gets the bold dark blue style.
    for (int k = 0; k < 4; ++k)
        sheet.setText(5 + k, 1, labels[k]);
    sheet.changeStyle({5, 1, 8, 1}, [](XlsxStyle& style) {
        style.font.bold = true;
        style.horizontal = QStringLiteral("right");
    });
    sheet.changeStyle({5, 2, 8, 2}, [](XlsxStyle& style) {
        style.font.bold = true;
        style.font.color = ValueColor;
    });

    writeXlsxWorkbook(path, book);
}

void CreateTable(XlsxSheet& sheet, int n, int nameHidden, int showExpert)
{
    // Names count as hidden for any nonzero nameHidden, while expert marks show only when
    // showExpert is exactly 1.
    const bool nameShown = nameHidden == 0;
    const bool expertShown = showExpert == 1;
    // With names and expert marks shown: member 12, abilities 14, moral 20, last 25. With names
    // hidden and no expert marks: member 4, abilities 5, moral 11, last 16. Each criterion takes
    // six columns, two for the rank and four for the absolute value.
    const int member = nameShown ? 12 : 4;
    const int abilities = member + (expertShown ? 2 : 1);
    const int moral = abilities + 6;
    const int last = moral + 5;
    const auto both = [](int first, int lastColumn) { return CellRect{HeadingRow, first, SubheadingRow, lastColumn}; };
    const auto top = [](int first, int lastColumn) { return CellRect{HeadingRow, first, HeadingRow, lastColumn}; };
    const auto under = [](int first, int lastColumn) {
        return CellRect{SubheadingRow, first, SubheadingRow, lastColumn};
    };

    heading(sheet, both(2, 3), QStringLiteral("№"));
    if (nameShown)
        heading(sheet, both(4, 11), QStringLiteral("Ф.И.О."));
    heading(sheet, both(member, member), QStringLiteral("Участник"), 90);
    if (expertShown)
        heading(sheet, both(member + 1, member + 1), QStringLiteral("Эксперт"), 90);
    for (const int first : {abilities, moral}) {
        heading(sheet, top(first, first + 5),
                first == abilities ? QStringLiteral("Оценка способностей")
                                   : QStringLiteral("Оценка моральных качеств"));
        heading(sheet, under(first, first + 1), QStringLiteral("Ранг"));
        heading(sheet, under(first + 2, first + 5), QStringLiteral("Абс. значение"));
    }
    // Two lines of a wrapped title above, the upright mark titles across both rows.
    sheet.setRowHeight(HeadingRow, 30);
    sheet.setRowHeight(SubheadingRow, 36);

    // The same spans as the headings; each becomes one merged, framed cell in every member row.
    QVector<std::pair<int, int>> fields{{2, 3}};
    if (nameShown)
        fields.append({4, 11});
    fields.append({member, member});
    if (expertShown)
        fields.append({member + 1, member + 1});
    for (const int first : {abilities, moral})
        fields << std::pair{first, first + 1} << std::pair{first + 2, first + 5};
    // For n of zero or less no member rows are drawn.
    for (int row = FirstMemberRow; row < FirstMemberRow + n; ++row) {
        for (const auto& [first, lastColumn] : fields) {
            const bool name = nameShown && first == 4;
            frameCell(sheet, {row, first, row, lastColumn}, [name](XlsxStyle& style) {
                style.horizontal = name ? QStringLiteral("left") : QStringLiteral("center");
                style.vertical = QStringLiteral("center");
                style.shrink = name; // a long three-part name stays whole
            });
        }
    }

    // The medium frame runs from the headings to the last member row: with n = 3 it spans rows 10
    // to 14; qMax keeps it around the headings for a negative n.
    box(sheet, {HeadingRow, 2, SubheadingRow + qMax(0, n), last}, QStringLiteral("medium"));
    // A medium line also separates the headings from the member rows.
    sheet.setBorder(under(2, last), Excel::xlEdgeBottom, QStringLiteral("medium"));
}

std::unique_ptr<XlsxApplication> makeApplication(const QString& folder, const QString& baseName,
                                                 std::function<void(const QString&)> open)
{
    auto app = std::make_unique<XlsxApplication>(folder, baseName, std::move(open));
    app->setMacro(QStringLiteral("CreateTable"), &CreateTable);
    return app;
}

} // namespace KoltraTemplate
