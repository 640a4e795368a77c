// The export into a workbook, on a recording spreadsheet: the order of the calls, the cells of the member table for
// its four layouts, the rank matrix and the chart's place, and what is left behind when a step fails.

#include "results/ExcelExport.h"
#include "results/GroupConsistency.h"
#include "support/RecordingExcel.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {

// A view's result with `n` members: member k (1-based) is a participant unless k is 2, an expert when k is odd,
// ranked k on abilities and n − k + 1 on moral qualities, so he stands on the matrix's cell (n − k + 1, k). Two
// raters' consistency: member 1 answered by pairs, member 3 like chance; member 2's sheet was typed in.
struct Results
{
    explicit Results(int n)
    {
        for (int k = 1; k <= n; ++k) {
            result.members.append({k, k, QStringLiteral("Участник %1").arg(k), k != 2, k % 2 == 1, k != 2, k % 2});
            ResultViews::MemberResult r;
            r.rangC = k;
            r.rangM = n - k + 1;
            r.ballCText = QStringLiteral("%1,50").arg(n - k);
            r.ballMText = QStringLiteral("%1,25").arg(k);
            result.rows.append(r);
        }
        result.raterCount = n;
        result.index();
        auto group = std::make_shared<GroupConsistency>();
        RaterConsistency consistent{1, 1, QStringLiteral("Участник 1"), true, false, {}};
        consistent.triads[0] = consistent.triads[1] = Consistency::assess({5, 4, 3, 2, 1, 0}, 0); // d = 0
        RaterConsistency typed{2, 2, QStringLiteral("Участник 2"), false, true, {}};
        RaterConsistency random{3, 3, QStringLiteral("Участник 3"), true, false, {}};
        random.triads[0] = Consistency::assess({4, 2, 4, 1, 2, 2}, 0); // d = 5 of 8 at most: p = 0.509
        group->raters = {consistent, typed, random};
        group->all.raters = 3;
        group->all.members = 6;
        group->all.w[0] = group->all.w[1] = Consistency::concordance({{1, 2, 3}, {1, 2, 3}, {3, 2, 1}});
        result.consistency = group;

        chart = QImage(40, 30, QImage::Format_RGB32);
        chart.fill(Qt::white);
        source.result = &result;
        source.title = QStringLiteral("Общий взгляд на группу");
        source.groupName = QStringLiteral("9 «Б» класс");
        source.testDate = QStringLiteral("12.12.2026");
        source.comments = QStringLiteral("Осенний срез; двое болели");
        source.writeRaterCount = false;
        source.chart = chart;
    }

    void run() { ExcelExport::run(excel, templatePath(), source); }
    QString templatePath() const { return QStringLiteral("/program/Templates/Koltra.xlt"); }

    ResultViews::ViewResult result;
    QImage chart;
    ExcelExport::Source source;
    RecordingExcel excel;
};

// The calls up to the first sheet's print scale; the consistency sheet follows.
QStringList firstSheetCalls(const QStringList& calls)
{
    const int add = calls.indexOf(QStringLiteral("Worksheets.Add(Согласованность)"));
    return add < 0 ? calls : calls.mid(0, add);
}

} // namespace

class TestExcelExport : public QObject
{
    Q_OBJECT
private slots:
    void wholeSequenceForOneMember();
    void matrixAndChartOfTwentyMembers();
    void memberTableLayouts_data();
    void memberTableLayouts();
    void emptyGroup();
    void failures_data();
    void failures();
    void consistencySheet();
    void documentNames();
    void printScale_data();
    void printScale();
};

void TestExcelExport::wholeSequenceForOneMember()
{
    Results results(1);
    results.run();
    const QStringList expected{"Connect",
                               "Workbooks.Add(" + results.templatePath() + ")",
                               "Worksheets.Item(1)",
                               "B5.Value = \"Общий взгляд на группу\"",
                               "B6.Value = \"9 «Б» класс\"",
                               "B7.Value = \"12.12.2026\"",
                               "B8.Value = \"Осенний срез; двое болели\"",
                               "Run(CreateTable, 1, 0, 1)",
                               "B12.Value = \"1\"",
                               "D12.Value = \"Участник 1\"",
                               "L12.Value = \"+\"",
                               "M12.Value = \"+\"",
                               "N12.Value = \"1\"",
                               "P12.Value = \"0,50\"",
                               "T12.Value = \"1\"",
                               "V12.Value = \"1,25\"",
                               "B16.Value = \"1\"",
                               "B15:C15.Value = [\"\", \"1\"]",
                               "B15:C15.Font.Bold = true",
                               "B15:B16.Font.Bold = true",
                               "B15:C15.Font.ColorIndex = 11",
                               "B15:B16.Font.ColorIndex = 11",
                               "B15:C15.Interior.ColorIndex = 15",
                               "B15:B16.Interior.ColorIndex = 15",
                               "B14:C14.Merge(true)",
                               "B14.Font.ColorIndex = 11",
                               "B14.Font.Bold = true",
                               "B14.Value = \"Способности\"",
                               "A15:A16.MergeCells = true",
                               "A15:A16.Orientation = 90",
                               "A15:A16.HorizontalAlignment = -4152",
                               "A15:A16.VerticalAlignment = -4108",
                               "A15.Font.ColorIndex = 11",
                               "A15.Font.Bold = true",
                               "A15.Value = \"Моральные качества\"",
                               "C16.Value = [[\"1\"]]",
                               "B15:C16.Borders(8).LineStyle = 1",
                               "B15:C16.Borders(8).Weight = 2",
                               "B15:C16.Borders(7).LineStyle = 1",
                               "B15:C16.Borders(7).Weight = 2",
                               "B15:C16.Borders(9).LineStyle = 1",
                               "B15:C16.Borders(9).Weight = 2",
                               "B15:C16.Borders(10).LineStyle = 1",
                               "B15:C16.Borders(10).Weight = 2",
                               "B15:C16.Borders(11).LineStyle = 1",
                               "B15:C16.Borders(11).Weight = 2",
                               "B15:C16.Borders(12).LineStyle = 1",
                               "B15:C16.Borders(12).Weight = 2",
                               "B18.Font.ColorIndex = 11",
                               "B18.Font.Bold = true",
                               "B18.Value = \"График\"",
                               "Pictures.Insert(image 40x30)",
                               "B19.Top",
                               "Picture1.Top = 270",
                               "B19.Left",
                               "Picture1.Left = 48",
                               // Printing: the headings atop every page, the matrix and the chart on pages of their
                               // own, at the scale that fits the member table (25 columns of 48 points) to the page's
                               // width less two margins of 36 points.
                               "PageSetup.PaperSize = 9",
                               "PageSetup.Orientation = 2",
                               "PageSetup.PrintTitleRows = $10:$11",
                               "HPageBreaks.Add(A14)",
                               "HPageBreaks.Add(A18)",
                               "PageSetup.LeftMargin",
                               "PageSetup.RightMargin",
                               "PageSetup.TopMargin",
                               "PageSetup.BottomMargin",
                               "A10:A11.Height",
                               "A1:Y1.Width",
                               "A1:C1.Width",
                               "A14:A16.Height",
                               "A1.Width",
                               "Picture1.Width",
                               "A18.Height",
                               "Picture1.Height",
                               "PageSetup.Zoom = 62"};
    QCOMPARE(firstSheetCalls(results.excel.calls), expected);
    QCOMPARE(results.excel.insertedImage, results.chart);
    QCOMPARE(results.excel.calls.mid(results.excel.calls.size() - 2), (QStringList{"Visible = true", "Disconnect"}));
}

void TestExcelExport::matrixAndChartOfTwentyMembers()
{
    Results results(20);
    // The window lists the members in its own order: the last first.
    for (int k = 19; k >= 0; --k)
        results.source.order << k;
    results.source.writeRaterCount = true;
    results.run();
    const RecordingExcel& excel = results.excel;

    // The member table from row 12 in the window's order; the raters read below the header block.
    QCOMPARE(excel.cell(12, 2), QStringLiteral("20"));
    QCOMPARE(excel.cell(31, 2), QStringLiteral("1"));
    QCOMPARE(excel.cell(31, 4), QStringLiteral("Участник 1"));
    QVERIFY(!excel.hasCell(32, 2));
    QCOMPARE(excel.cell(9, 1), QStringLiteral("Оценщиков:"));
    QCOMPARE(excel.cell(9, 2), QStringLiteral("20"));

    // The title over the matrix in row 33, the matrix in rows 34 to 54 and columns B to V.
    QVERIFY(excel.calls.contains("B33:V33.Merge(true)"));
    QCOMPARE(excel.cell(33, 2), QStringLiteral("Способности"));
    QVERIFY(
        excel.calls.contains("B34:V34.Value = [\"\", \"20\", \"19\", \"18\", \"17\", \"16\", \"15\", \"14\", \"13\", "
                             "\"12\", \"11\", \"10\", \"9\", \"8\", \"7\", \"6\", \"5\", \"4\", \"3\", \"2\", \"1\"]"));
    QCOMPARE(excel.cell(35, 2), QStringLiteral("20"));
    QCOMPARE(excel.cell(54, 2), QStringLiteral("1"));
    QVERIFY(!excel.hasCell(55, 2));
    // Member k on the cell of ranks k and 20 − k + 1: sheet row 34 + k, column 23 − k.
    QVERIFY(excel.indexOf("C35:V54.Value = [[\"\", \"\"") >= 0);
    QCOMPARE(excel.cell(35, 22), QStringLiteral("1"));
    QCOMPARE(excel.cell(54, 3), QStringLiteral("20"));
    QCOMPARE(excel.cell(40, 17), QStringLiteral("6"));
    QCOMPARE(excel.cell(40, 5), QString());
    QVERIFY(!excel.hasCell(35, 23));
    QVERIFY(excel.calls.contains("A34:A54.MergeCells = true"));
    QCOMPARE(excel.cell(34, 1), QStringLiteral("Моральные качества"));
    QVERIFY(excel.calls.contains("B34:V54.Borders(12).Weight = 2"));
    QVERIFY(excel.calls.contains("B34:B54.Interior.ColorIndex = 15"));

    // "График" two rows below, the picture's corner at B57.
    QCOMPARE(excel.cell(56, 2), QStringLiteral("График"));
    QVERIFY(excel.calls.contains("B56.Font.Bold = true"));
    QVERIFY(excel.calls.contains("B57.Top"));
    QVERIFY(excel.calls.contains("Picture1.Top = 840"));
    QVERIFY(excel.calls.contains("Picture1.Left = 48"));

    // The matrix and the chart each start a page; the matrix's 22 rows of 15 points fit one page at this scale.
    QVERIFY(excel.calls.contains("HPageBreaks.Add(A33)"));
    QVERIFY(excel.calls.contains("HPageBreaks.Add(A56)"));
    QVERIFY(excel.calls.contains("A33:A54.Height"));
    QVERIFY(excel.calls.contains("PageSetup.Zoom = 62"));
}

void TestExcelExport::memberTableLayouts_data()
{
    QTest::addColumn<bool>("nameShown");
    QTest::addColumn<int>("isShowExpert");
    QTest::addColumn<QString>("createTable");
    // The second member's row: a participant's number and name, no member mark, an expert mark left empty.
    QTest::addColumn<QStringList>("row13");

    QTest::newRow("name, experts") << true << 1 << "Run(CreateTable, 3, 0, 1)"
                                   << QStringList{"B13.Value = \"2\"", "D13.Value = \"Участник 2\"",
                                                  "L13.Value = \"\"",  "M13.Value = \"\"",
                                                  "N13.Value = \"2\"", "P13.Value = \"1,50\"",
                                                  "T13.Value = \"2\"", "V13.Value = \"2,25\""};
    QTest::newRow("name, no experts") << true << 0 << "Run(CreateTable, 3, 0, 0)"
                                      << QStringList{"B13.Value = \"2\"",    "D13.Value = \"Участник 2\"",
                                                     "L13.Value = \"\"",     "M13.Value = \"2\"",
                                                     "O13.Value = \"1,50\"", "S13.Value = \"2\"",
                                                     "U13.Value = \"2,25\""};
    QTest::newRow("no name, experts") << false << 1 << "Run(CreateTable, 3, 1, 1)"
                                      << QStringList{"B13.Value = \"2\"",   "D13.Value = \"\"",     "E13.Value = \"\"",
                                                     "F13.Value = \"2\"",   "H13.Value = \"1,50\"", "L13.Value = \"2\"",
                                                     "N13.Value = \"2,25\""};
    QTest::newRow("no name, expert setting 2")
        << false << 2 << "Run(CreateTable, 3, 1, 2)"
        << QStringList{"B13.Value = \"2\"",    "D13.Value = \"\"",  "E13.Value = \"2\"",
                       "G13.Value = \"1,50\"", "K13.Value = \"2\"", "M13.Value = \"2,25\""};
}

void TestExcelExport::memberTableLayouts()
{
    QFETCH(bool, nameShown);
    QFETCH(int, isShowExpert);
    QFETCH(QString, createTable);
    QFETCH(QStringList, row13);

    Results results(3);
    results.source.nameShown = nameShown;
    results.source.isShowExpert = isShowExpert;
    results.run();
    const QStringList& calls = results.excel.calls;

    const int run = calls.indexOf(createTable);
    QVERIFY2(run >= 0, qPrintable(calls.join('\n')));
    QVERIFY2(run < results.excel.indexOf("B12.Value"), "the table's layout is made before the first member row");
    QStringList written;
    for (const QString& call : calls)
        if (call.contains(QRegularExpression("^[A-Z]+13\\.Value")))
            written << call;
    QCOMPARE(written, row13);
    // A participant expert in the first row gets both marks where they are exported.
    const ExcelExport::MemberColumns columns = ExcelExport::memberColumns(nameShown, isShowExpert == 1);
    QCOMPARE(results.excel.cell(12, columns.member), QStringLiteral("+"));
    if (columns.expert)
        QCOMPARE(results.excel.cell(12, columns.expert), QStringLiteral("+"));
}

void TestExcelExport::emptyGroup()
{
    Results results(0);
    results.run();
    const RecordingExcel& excel = results.excel;
    QVERIFY(excel.calls.contains("Run(CreateTable, 0, 0, 1)"));
    QVERIFY(excel.indexOf("B12.Value") < 0);
    QVERIFY(excel.calls.contains("B14.Value = [\"\"]"));
    QCOMPARE(excel.indexOf("C15"), -1); // no body
    QCOMPARE(excel.cell(16, 2), QStringLiteral("График"));
    QVERIFY(excel.calls.contains("B17.Top"));
    QCOMPARE(excel.calls.mid(excel.calls.size() - 2), (QStringList{"Visible = true", "Disconnect"}));
}

// The second sheet carries the consistency page's texts: the titles in two rows, a row per rater, the marked one on
// light orange, and the group's agreement below; numbers go in as the user's locale writes them.
void TestExcelExport::consistencySheet()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Results results(6);
    results.run();
    const RecordingExcel& excel = results.excel;
    QCOMPARE(excel.sheetNames, QStringList{"Согласованность"});
    const auto cell = [&](int row, int column) { return excel.cell(2, row, column); };
    QCOMPARE(cell(2, 2), QStringLiteral("9 «Б» класс"));
    QCOMPARE(cell(5, 3), QStringLiteral("Способности"));
    QCOMPARE(cell(5, 6), QStringLiteral("Моральные качества"));
    QCOMPARE(cell(6, 3), QStringLiteral("d"));
    QCOMPARE(cell(6, 4), QStringLiteral("ζ"));
    QCOMPARE(cell(5, 9), QStringLiteral("Отметка"));
    const QStringList rows[] = {
        {"1", "Участник 1", "0", "1,000", "0,022", "0", "1,000", "0,022", ""},
        {"2", "Участник 2", "—", "—", "—", "—", "—", "—", "по баллам"},
        {"3", "Участник 3", "5", "0,375", "0,509", "—", "—", "—", "ответы похожи на случайные"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c)
            QCOMPARE(cell(7 + r, c + 1), rows[r].at(c));
    QVERIFY(excel.calls.contains("Согласованность!I9.Interior.ColorIndex = 40"));
    QVERIFY(!excel.calls.contains("Согласованность!I7.Interior.ColorIndex = 40"));
    QCOMPARE(cell(11, 1), QStringLiteral("Согласованность группы (коэффициент конкордации Кендалла W):"));
    QCOMPARE(cell(12, 1), QStringLiteral("Все оценщики (оценщиков: 3):"));
    QVERIFY2(cell(13, 1).startsWith(QStringLiteral("    способности — W = 0,11")), qPrintable(cell(13, 1)));
    QVERIFY2(cell(14, 1).startsWith(QStringLiteral("    моральные качества — W = 0,11")), qPrintable(cell(14, 1)));
    QVERIFY2(cell(15, 1).contains(QStringLiteral("хотя бы два оценщика")), qPrintable(cell(15, 1)));
    QVERIFY(excel.calls.contains("Согласованность!PageSetup.PrintTitleRows = $5:$6"));
    QLocale::setDefault(QLocale::c());
}

void TestExcelExport::failures_data()
{
    QTest::addColumn<QString>("failOn");
    QTest::addColumn<QString>("lastWritten"); // the last call before the failure; empty: none before
    QTest::addColumn<bool>("shown");

    QTest::newRow("start") << "Connect"
                           << "" << false;
    QTest::newRow("template") << "Workbooks.Add"
                              << "Connect" << true;
    QTest::newRow("macro") << "Run("
                           << "B8.Value = \"Осенний срез; двое болели\"" << true;
    QTest::newRow("member table") << "L13.Value"
                                  << "D13.Value = \"Участник 2\"" << true;
    QTest::newRow("matrix body") << "C20:G24.Value"
                                 << "A19.Value = \"Моральные качества\"" << true;
    QTest::newRow("picture") << "Pictures.Insert"
                             << "B26.Value = \"График\"" << true;
    QTest::newRow("picture moved") << "Picture1.Left"
                                   << "B27.Left" << true;
    QTest::newRow("printing") << "PageSetup"
                              << "Picture1.Left = 48" << true;
    QTest::newRow("consistency sheet") << "Worksheets.Add"
                                       << "PageSetup.Zoom = 62" << true;
    QTest::newRow("shown") << "Visible"
                           << "Согласованность!PageSetup.PrintTitleRows = $5:$6" << false;
}

// A failing step ends the export: the spreadsheet is still shown with what it got and let go, and the error reaches
// the caller.
void TestExcelExport::failures()
{
    QFETCH(QString, failOn);
    QFETCH(QString, lastWritten);
    QFETCH(bool, shown);

    Results results(5);
    results.excel.failOn = failOn;
    try {
        results.run();
        QFAIL("the export went on after the failure");
    } catch (const ExcelError& e) {
        QCOMPARE(e.message(), results.excel.failure);
    }
    QStringList calls = results.excel.calls;
    const bool started = failOn != "Connect";
    if (started) {
        QCOMPARE(calls.takeLast(), QStringLiteral("Disconnect"));
        if (shown)
            QCOMPARE(calls.takeLast(), QStringLiteral("Visible = true"));
    }
    QCOMPARE(calls.value(calls.size() - 1), lastWritten);
}

// The view's title stays in the file name however long the group's name is, so that the views' workbooks differ.
void TestExcelExport::documentNames()
{
    QCOMPARE(ExcelExport::documentName(QStringLiteral("7 «Б» класс"), QStringLiteral("Общий взгляд на группу")),
             QStringLiteral("7 «Б» класс - Общий взгляд на группу"));
    const QString group = QStringLiteral("Очень длинное название группы ").repeated(10);
    const QString name = ExcelExport::documentName(group, QStringLiteral("Взгляд экспертов на группу"));
    QVERIFY2(name.endsWith(QStringLiteral("… - Взгляд экспертов на группу")), qPrintable(name));
    QVERIFY(name.startsWith(QStringLiteral("Очень длинное название группы")));
    QVERIFY(name.size() < 100); // the file name keeps it whole
}

// One scale for the sheet: the member table's width sets it (25 columns of 48 points on 770 points), a wider matrix
// lowers it to fit its page, but never below half size, where a large matrix prints over several pages.
void TestExcelExport::printScale_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("zoom");
    QTest::newRow("the table's width") << 5 << 62;
    QTest::newRow("the matrix fitted") << 28 << 52;
    QTest::newRow("the matrix over pages") << 60 << 49;
}

void TestExcelExport::printScale()
{
    QFETCH(int, n);
    QFETCH(int, zoom);
    Results results(n);
    results.run();
    QCOMPARE(results.excel.calls.filter("PageSetup.Zoom"), QStringList{QStringLiteral("PageSetup.Zoom = %1").arg(zoom)});
}

QTEST_GUILESS_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
