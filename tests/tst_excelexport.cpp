// The export into a workbook, on a recording spreadsheet: the order of the calls, the cells of the member table for
// its four layouts, the rank matrix and the chart's place, and what is left behind when a step fails.

#include "results/ExcelExport.h"
#include "store/Database.h"
#include "store/MemTable.h"
#include "support/RecordingExcel.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

using F = MemTable::FieldType;

// A result table as a view leaves it, with `n` members: member k (1-based) is a participant unless k is 2, an expert
// when k is odd, ranked k on abilities and n − k + 1 on moral qualities.
struct Results
{
    explicit Results(int n)
    {
        if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("DB")) ||
            !QDir(dir.path()).mkdir(QStringLiteral("Pictures")))
            qFatal("cannot make the program folder");
        db.connect(QDir(dir.path()).filePath(QStringLiteral("DB")));
        table = std::make_unique<MemTable>(db, QStringLiteral("Res_Table"),
                                           QVector<MemTable::Field>{{"NumberInList", F::Integer},
                                                                    {"FIO", F::Text},
                                                                    {"IsMember", F::Boolean},
                                                                    {"IsExpert", F::Boolean},
                                                                    {"Rang_C", F::Integer},
                                                                    {"Ball_Cstr", F::Text},
                                                                    {"Rang_M", F::Integer},
                                                                    {"Ball_Mstr", F::Text}});
        table->create();
        for (int k = 1; k <= n; ++k)
            table->append({{"NumberInList", k},
                           {"FIO", QStringLiteral("Участник %1").arg(k)},
                           {"IsMember", k != 2},
                           {"IsExpert", k % 2 == 1},
                           {"Rang_C", k},
                           {"Ball_Cstr", QStringLiteral("%1,50").arg(n - k)},
                           {"Rang_M", n - k + 1},
                           {"Ball_Mstr", QStringLiteral("%1,25").arg(k)}});
        table->first();
        source.resultTable = table.get();
        source.title = QStringLiteral("Общий взгляд на группу");
        source.groupName = QStringLiteral("9 «Б» класс");
        source.testDate = QStringLiteral("12.12.2026");
        source.comments = QStringLiteral("Осенний срез; двое болели");
        source.rankCell = [n](int column, int row) {
            if (column == 0)
                return QString::number(n - row + 1);
            return QStringLiteral("%1/%2").arg(column).arg(row);
        };
        source.saveChart = [this](const QString& fileName) {
            savedChart = fileName;
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::white);
            if (!picture.save(fileName, "BMP"))
                throw ExcelError(QStringLiteral("picture not saved"));
        };
    }

    void run() { ExcelExport::run(excel, templatePath(), pictureFolder(), source); }
    QString templatePath() const { return QDir(dir.path()).filePath(QStringLiteral("Templates/Koltra.xlt")); }
    QString pictureFolder() const { return QDir(dir.path()).filePath(QStringLiteral("Pictures")); }
    bool picturesLeft() const { return !QDir(pictureFolder()).isEmpty(); }

    QTemporaryDir dir;
    Database db;
    std::unique_ptr<MemTable> table;
    ExcelExport::Source source;
    RecordingExcel excel;
    QString savedChart;
};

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
    void pictureOfItsOwn();
    void documentNames();
    void printScale_data();
    void printScale();
};

void TestExcelExport::wholeSequenceForOneMember()
{
    Results results(1);
    results.run();
    const QString picture = results.savedChart;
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
                               "C16.Value = [[\"1/1\"]]",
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
                               "Pictures.Insert(" + picture + ")",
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
                               "PageSetup.Zoom = 62",
                               "Visible = true",
                               "Disconnect"};
    QCOMPARE(results.excel.calls, expected);
    QVERIFY2(QFileInfo(picture).fileName().startsWith("KoltraChart-"), qPrintable(picture));
    QCOMPARE(QFileInfo(picture).absolutePath(), QFileInfo(results.pictureFolder()).absoluteFilePath());
    QVERIFY2(!results.picturesLeft(), "the chart's picture is removed after it was inserted");
}

void TestExcelExport::matrixAndChartOfTwentyMembers()
{
    Results results(20);
    results.table->setRecNo(7);
    results.run();
    const RecordingExcel& excel = results.excel;

    // The member table from row 12, the first member first; the table is back on its row.
    QCOMPARE(excel.cell(12, 2), QStringLiteral("1"));
    QCOMPARE(excel.cell(31, 2), QStringLiteral("20"));
    QCOMPARE(excel.cell(31, 4), QStringLiteral("Участник 20"));
    QVERIFY(!excel.hasCell(32, 2));
    QCOMPARE(results.table->recNo(), 7);
    QVERIFY(!results.table->controlsDisabled());

    // The title over the matrix in row 33, the matrix in rows 34 to 54 and columns B to V.
    QVERIFY(excel.calls.contains("B33:V33.Merge(true)"));
    QCOMPARE(excel.cell(33, 2), QStringLiteral("Способности"));
    QVERIFY(
        excel.calls.contains("B34:V34.Value = [\"\", \"20\", \"19\", \"18\", \"17\", \"16\", \"15\", \"14\", \"13\", "
                             "\"12\", \"11\", \"10\", \"9\", \"8\", \"7\", \"6\", \"5\", \"4\", \"3\", \"2\", \"1\"]"));
    QCOMPARE(excel.cell(35, 2), QStringLiteral("20"));
    QCOMPARE(excel.cell(54, 2), QStringLiteral("1"));
    QVERIFY(!excel.hasCell(55, 2));
    QVERIFY(excel.indexOf("C35:V54.Value = [[\"1/1\", \"2/1\"") >= 0);
    QCOMPARE(excel.cell(35, 3), QStringLiteral("1/1"));
    QCOMPARE(excel.cell(54, 22), QStringLiteral("20/20"));
    QCOMPARE(excel.cell(40, 5), QStringLiteral("3/6"));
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
    QTest::newRow("shown") << "Visible"
                           << "PageSetup.Zoom = 62" << false;
}

// A failing step ends the export: the spreadsheet is still shown with what it got and let go, the result table is
// back on its row with its display on, the chart's picture is gone, and the error reaches the caller.
void TestExcelExport::failures()
{
    QFETCH(QString, failOn);
    QFETCH(QString, lastWritten);
    QFETCH(bool, shown);

    Results results(5);
    results.table->setRecNo(3);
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
    QCOMPARE(results.table->recNo(), 3);
    QVERIFY(!results.table->controlsDisabled());
    QVERIFY2(!results.picturesLeft(), "no chart picture is left behind");
}

// Every export's picture has a name of its own in the temporary folder, so that two copies of the program never
// write or remove each other's; the template stays below the program's folder.
void TestExcelExport::pictureOfItsOwn()
{
    QCOMPARE(ExcelExport::pictureFolder(), QDir::tempPath());
    QTemporaryDir program;
    QCOMPARE(ExcelExport::templatePath(program.path()), QDir(program.path()).filePath("Templates/Koltra.xlt"));

    Results first(2);
    Results second(2);
    QString firstPicture;
    qint64 secondSize = -1;
    second.source.saveChart = [&](const QString& fileName) {
        second.savedChart = fileName;
        QImage(200, 100, QImage::Format_RGB32).save(fileName, "BMP");
        secondSize = QFileInfo(fileName).size();
        // Another export runs from start to end while this one's picture waits in the same folder.
        first.source.saveChart = [&](const QString& name) {
            firstPicture = name;
            QImage(10, 10, QImage::Format_RGB32).save(name, "BMP");
        };
        ExcelExport::run(first.excel, first.templatePath(), second.pictureFolder(), first.source);
        QVERIFY2(QFileInfo::exists(fileName), "the other export left this one's picture alone");
    };
    second.run();
    QVERIFY(!firstPicture.isEmpty() && firstPicture != second.savedChart);
    QCOMPARE(second.excel.insertedPictureSize, secondSize);
    QVERIFY2(first.excel.insertedPictureSize > 0 && first.excel.insertedPictureSize < secondSize,
             "each export inserted its own picture");
    QVERIFY2(!second.picturesLeft(), "both pictures are removed");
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
