// "Экспорт в Excel" pressed in the results window: what the window hands to the spreadsheet, the settings it
// passes on, the missing template, a failure half-way, the window as it was afterwards, and the consistency sheet.

#include "data/Settings.h"
#include "platform/Shell.h"
#include "platform/XlsxApplication.h"
#include "platform/XlsxPackage.h"
#include "results/ExcelExport.h"
#include "results/KoltraTemplate.h"
#include "results/Result_Frm.h"
#include "support/RecordingExcel.h"
#include "support/ResultsGroup.h"
#include "support/TestSupport.h"
#include "support/XlsxAnchor.h"
#include "widgets/BubbleChart.h"
#include "widgets/DataGrid.h"
#include "widgets/ElidedLabel.h"
#include "widgets/RankGrid.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace TestSupport;

namespace {

// A group of four with scores and comments, a template in its program folder, and spreadsheets that are recorded.
struct ExportFixture
{
    ExportFixture() : ExportFixture(4)
    {
        group.score(1, 2, 3, 1);
        group.score(1, 3, 2, 2);
        group.score(1, 4, 1, 3);
        group.score(2, 1, 3, 3);
        group.score(2, 3, 1, 1);
        group.score(2, 4, 2, 2);
    }
    // A group of `size` without scores.
    explicit ExportFixture(int size) : group(size)
    {
        group.folder.db().exec(QStringLiteral("update \"GROUP\" set Comments = 'Весенний срез, без выпускников'"));
        QDir(group.folder.path()).mkpath(QStringLiteral("Templates"));
        QFile(templatePath()).open(QIODevice::WriteOnly);
        TResult_Form::setExcelFactoryForTesting([this](const QString& name, auto) {
            documentName = name;
            auto excel = std::make_unique<RecordingExcel>();
            excel->failOn = failOn;
            excel->whenReleased = [this](const RecordingExcel& done) {
                calls = done.calls;
                cells = done.cells;
                picture = done.insertedImage;
            };
            return excel;
        });
    }
    ~ExportFixture() { TResult_Form::setExcelFactoryForTesting({}); }
    QString templatePath() const { return QDir(group.folder.path()).filePath(QStringLiteral("Templates/Koltra.xlt")); }
    QString cell(int row, int column) const { return cells.value({row, column}); }

    Group group;
    MessageRecorder messages;
    QString failOn;
    QString documentName;
    QStringList calls;
    QMap<QPair<int, int>, QString> cells;
    QImage picture;
};

// The fixture's exports written through the real workbook layer, from the build's template, into a folder of their
// own; the desktop is asked to open nothing.
struct RealWorkbooks
{
    explicit RealWorkbooks(const ExportFixture& fixture)
    {
        QFile::remove(fixture.templatePath());
        if (!QFile::copy(QStringLiteral(KOLTRA_TEMPLATE), fixture.templatePath()))
            qFatal("no template at %s", KOLTRA_TEMPLATE);
        TResult_Form::setExcelFactoryForTesting(
            [this](const QString& name,
                   std::function<void(const QString&)> saved) -> std::unique_ptr<ExcelApplication> {
                return KoltraTemplate::makeApplication(documents.path(), name, [this, saved](const QString& path) {
                    opened << path;
                    saved(path);
                });
            });
        Shell::setHandlerForTesting([this](const QString& path) {
            shellOpened << path;
            return true;
        });
    }
    ~RealWorkbooks() { Shell::setHandlerForTesting({}); }

    QTemporaryDir documents;
    QStringList opened;
    QStringList shellOpened;
};

// The cell as a spreadsheet program shows it: its text, or its number with the decimals of its number format.
QString shownIn(const XlsxSheet& sheet, int row, int column)
{
    const std::optional<double> number = sheet.number(row, column);
    if (!number)
        return sheet.text(row, column);
    const QString format = sheet.style(row, column).numberFormat;
    return QLocale().toString(*number, 'f', format.startsWith(QLatin1String("0.")) ? int(format.size()) - 2 : 0);
}

void pressExport(TResult_Form* form)
{
    QPushButton* button = child<QPushButton>(form, "BitBtn1");
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestResultExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initKoltraResources(); }
    void exportsWhatTheWindowShows();
    void settingsReachTheTableLayout_data();
    void settingsReachTheTableLayout();
    void enterOnTheFocusedButton();
    void damageWarningInTheWorkbook();
    void missingTemplate();
    void failureInTheMemberTable();
    void realWorkbook();
    void consistencySheet();
};

void TestResultExport::exportsWhatTheWindowShows()
{
    ExportFixture fixture;
    fixture.group.open([&](TResult_Form* form) {
        selectRow(form, 2);
        const QModelIndex selected = form->resultGrid()->currentIndex();
        const QPoint markBefore(form->rangGrid()->selectedCol(), form->rangGrid()->selectedRow());

        pressExport(form);

        QCOMPARE(fixture.documentName, QStringLiteral("7 «Б» класс - Общий взгляд на группу"));
        QCOMPARE(fixture.cell(5, 2), form->titleText());
        QCOMPARE(fixture.cell(6, 2), QStringLiteral("7 «Б» класс"));
        QCOMPARE(fixture.cell(7, 2), form->dateText());
        QCOMPARE(fixture.cell(8, 2), QStringLiteral("Весенний срез, без выпускников"));
        QVERIFY2(!fixture.calls.contains(QStringLiteral("B4.Font.Bold = true")), "no warning for a clean group");
        QVERIFY(fixture.calls.contains(QStringLiteral("Run(CreateTable, 4, 0, 1)")));
        // Each member's row as the grid shows it, in the order of numbers.
        MemTable& table = form->resTable();
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(fixture.cell(12 + row, 2), QString::number(row + 1));
            QCOMPARE(fixture.cell(12 + row, 4), table.valueAt(row, table.fieldIndex("FIO")).toString());
            QCOMPARE(fixture.cell(12 + row, 14), table.valueAt(row, table.fieldIndex("Rang_C")).toString());
            QCOMPARE(fixture.cell(12 + row, 22), table.valueAt(row, table.fieldIndex("Ball_Mstr")).toString());
        }
        // The matrix as the rank grid holds it, from row 18 (4 + 14).
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(fixture.cell(18, 2 + i), form->rangGrid()->cell(0, i));
            for (int j = 1; j <= 4; ++j)
                QCOMPARE(fixture.cell(18 + i, 2 + j), form->rangGrid()->cell(j, i));
        }
        // The chart went in as drawn for paper, at the size it has on its page, though that page was never shown,
        // and no file was left anywhere.
        QVERIFY(!form->chart()->isVisible());
        QCOMPARE(fixture.picture, form->chart()->renderImage());
        child<QTabWidget>(form, "PageControl1")->setCurrentIndex(1);
        QVERIFY(form->chart()->isVisible());
        QCOMPARE(fixture.picture.size(), form->chart()->size());
        QVERIFY(fixture.picture.width() > 200 && fixture.picture.height() > 200);
        QVERIFY(QDir(fixture.group.folder.path()).entryList({"*.bmp"}).isEmpty());
        QVERIFY(QDir::temp().entryList({"KoltraChart-*"}).isEmpty());
        QCOMPARE(fixture.calls.mid(fixture.calls.size() - 2), (QStringList{"Visible = true", "Disconnect"}));

        // The window as it was.
        QVERIFY(fixture.messages.shown.isEmpty());
        QCOMPARE(form->resultGrid()->currentIndex(), selected);
        QCOMPARE(form->resTable().recNo(), 3);
        QCOMPARE(QPoint(form->rangGrid()->selectedCol(), form->rangGrid()->selectedRow()), markBefore);
        QVERIFY(form->isVisible());
    });
}

void TestResultExport::settingsReachTheTableLayout_data()
{
    QTest::addColumn<int>("isShowNumber");
    QTest::addColumn<int>("isShowExpert");
    QTest::addColumn<QString>("createTable");
    QTest::addColumn<int>("memberColumn");

    QTest::newRow("defaults") << 1 << 1 << "Run(CreateTable, 4, 0, 1)" << 12;
    QTest::newRow("numbers only") << 0 << 1 << "Run(CreateTable, 4, 1, 1)" << 4;
    QTest::newRow("no experts") << 1 << 0 << "Run(CreateTable, 4, 0, 0)" << 12;
    QTest::newRow("other values") << 2 << 3 << "Run(CreateTable, 4, 1, 3)" << 4;
}

void TestResultExport::settingsReachTheTableLayout()
{
    QFETCH(int, isShowNumber);
    QFETCH(int, isShowExpert);
    QFETCH(QString, createTable);
    QFETCH(int, memberColumn);

    ExportFixture fixture;
    Settings::write(Settings::IsShowNumber, isShowNumber);
    Settings::write(Settings::IsShowExpert, isShowExpert);
    fixture.group.open([&](TResult_Form* form) { pressExport(form); });
    QVERIFY2(fixture.calls.contains(createTable), qPrintable(fixture.calls.join('\n')));
    QCOMPARE(fixture.cell(12, memberColumn), QStringLiteral("+"));
    QCOMPARE(fixture.cell(12, 4) == QStringLiteral("Член группы 01"), isShowNumber == 1);
}

void TestResultExport::missingTemplate()
{
    ExportFixture fixture;
    QVERIFY(QFile::remove(fixture.templatePath()));
    fixture.group.open([&](TResult_Form* form) {
        pressExport(form);
        QCOMPARE(fixture.messages.shown.size(), 1);
        const Messages::Request& message = fixture.messages.shown.first();
        QCOMPARE(message.caption, QStringLiteral("Ошибка экспорта в Excel"));
        QCOMPARE(message.text, QStringLiteral("Не обнаружен файл шаблона. Экспорт в Excel невозможен."));
        QCOMPARE(message.icon, Messages::Icon::Error);
        QVERIFY2(fixture.documentName.isEmpty() && fixture.calls.isEmpty(), "no spreadsheet was started");
        QVERIFY(form->isVisible());
    });
}

// The spreadsheet refuses a cell of the second member's row: what was written is shown, the error follows, and the
// grid is on its row with its display on.
void TestResultExport::failureInTheMemberTable()
{
    ExportFixture fixture;
    fixture.failOn = QStringLiteral("L13.Value");
    fixture.group.open([&](TResult_Form* form) {
        selectRow(form, 3);
        pressExport(form);

        QCOMPARE(fixture.calls.mid(fixture.calls.size() - 3),
                 (QStringList{"D13.Value = \"Член группы 02\"", "Visible = true", "Disconnect"}));
        QCOMPARE(fixture.messages.shown.size(), 1);
        QCOMPARE(fixture.messages.shown.first().caption, QStringLiteral("Ошибка"));
        QCOMPARE(fixture.messages.shown.first().text, QStringLiteral("Отказ электронной таблицы"));
        QCOMPARE(form->resTable().recNo(), 4);
        QVERIFY(!form->resTable().controlsDisabled());
        QCOMPARE(form->resultGrid()->currentIndex().row(), 3);

        // The window goes on working: another view, another export.
        fixture.failOn.clear();
        form->viewButton(1)->click();
        pressExport(form);
        QCOMPARE(fixture.cell(5, 2), QStringLiteral("Взгляд экспертов на группу"));
        QCOMPARE(fixture.messages.shown.size(), 1);
    });
}

// The export through the real layer into a file, read back: the header block, a member row, the matrix with its
// merged and turned side title and its lines, and the chart's picture at its cell.
void TestResultExport::realWorkbook()
{
    ExportFixture fixture;
    RealWorkbooks workbooks(fixture);
    QString fio;
    QString rank;
    QString score;
    fixture.group.open([&](TResult_Form* form) {
        fio = form->resTable().valueAt(0, form->resTable().fieldIndex("FIO")).toString();
        rank = form->resTable().valueAt(0, form->resTable().fieldIndex("Rang_C")).toString();
        score = form->resTable().valueAt(0, form->resTable().fieldIndex("Ball_Cstr")).toString();
        auto* notice = child<ElidedLabel>(form, "Saved_Label");
        auto* openFolder = child<QPushButton>(form, "OpenFolder_But");
        QVERIFY(!notice->isVisible() && !openFolder->isVisible());
        pressExport(form);
        pressExport(form);
        // The window says where the last workbook is, and opens its folder from the keyboard.
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->fullText(),
                 QStringLiteral("Книга сохранена: ") + QDir::toNativeSeparators(workbooks.opened.value(1)));
        QCOMPARE(notice->accessibleName(), notice->fullText());
        workbooks.shellOpened.clear();
        openFolder->setFocus();
        QTest::keyClick(openFolder, Qt::Key_Space);
        QCOMPARE(workbooks.shellOpened, QStringList{workbooks.documents.path()});
    });
    QVERIFY(fixture.messages.shown.isEmpty());
    const QString first =
        QDir(workbooks.documents.path()).filePath(QStringLiteral("7 «Б» класс - Общий взгляд на группу.xlsx"));
    QCOMPARE(workbooks.opened,
             (QStringList{first, QDir(workbooks.documents.path())
                                     .filePath(QStringLiteral("7 «Б» класс - Общий взгляд на группу (2).xlsx"))}));

    const XlsxSheet sheet = readXlsxWorkbook(first).sheet;
    QVERIFY2(QDir::temp().entryList({"KoltraChart-*"}).isEmpty(), "no picture is left in the temporary folder");
    QVERIFY(QDir(fixture.group.folder.path()).entryList({"*.bmp"}).isEmpty());

    // Numbers are numbers: the list number, ranks, scores with the decimals the window shows, the matrix's titles;
    // the header block, names and marks stay texts.
    QCOMPARE(sheet.number(12, 2), std::optional<double>(1));
    QCOMPARE(sheet.number(12, 14), std::optional<double>(rank.toDouble()));
    QCOMPARE(sheet.number(12, 16), std::optional<double>(QLocale().toDouble(score)));
    QCOMPARE(sheet.style(12, 16).numberFormat, QStringLiteral("0.00"));
    QCOMPARE(sheet.number(18, 3), std::optional<double>(4)); // the rank heading the matrix's first column
    QCOMPARE(sheet.number(19, 2), std::optional<double>(4));
    for (const auto& [row, column] : {std::pair{5, 2}, {6, 2}, {8, 2}, {12, 4}, {12, 12}})
        QVERIFY2(!sheet.number(row, column), qPrintable(sheet.text(row, column)));

    // Ready to print: A4 across, the headings atop every page, the matrix and the chart from new pages, at a scale
    // that fits the member table's width.
    QCOMPARE(sheet.page.paperSize, 9);
    QVERIFY(sheet.page.landscape);
    QCOMPARE(QPoint(sheet.page.titleFirstRow, sheet.page.titleLastRow), QPoint(10, 11));
    QCOMPARE(sheet.page.rowBreaks, (QVector<int>{17, 24}));
    const double printable = (841.9 - 72 * (sheet.page.leftMargin + sheet.page.rightMargin)) * 100 / sheet.page.scale;
    QVERIFY2(sheet.left(26) <= printable, qPrintable(QString::number(sheet.page.scale)));
    QVERIFY(sheet.page.scale >= 10 && sheet.page.scale <= 100);
    QCOMPARE(sheet.text(5, 2), QStringLiteral("Общий взгляд на группу"));
    QCOMPARE(sheet.text(6, 2), QStringLiteral("7 «Б» класс"));
    QCOMPARE(sheet.text(8, 2), QStringLiteral("Весенний срез, без выпускников"));
    QCOMPARE(sheet.text(6, 1), QStringLiteral("Группа:")); // the template's label
    // Below the header block: how many raters the view read (raters 1 and 2).
    QCOMPARE(sheet.text(9, 1), QStringLiteral("Оценщиков:"));
    QCOMPARE(sheet.number(9, 2), std::optional<double>(2));
    QCOMPARE(sheet.text(12, 2), QStringLiteral("1"));
    QCOMPARE(sheet.text(12, 4), fio);
    QCOMPARE(sheet.text(12, 12), QStringLiteral("+"));
    QCOMPARE(sheet.text(12, 14), rank);
    QCOMPARE(sheet.text(10, 4), QStringLiteral("Ф.И.О.")); // the macro's heading

    // Four members: the matrix title in row 17, the matrix in rows 18 to 22.
    QVERIFY(sheet.merges().contains(CellRect{17, 2, 17, 6}));
    QVERIFY(sheet.merges().contains(CellRect{18, 1, 22, 1}));
    QCOMPARE(sheet.text(18, 1), QStringLiteral("Моральные качества"));
    QCOMPARE(sheet.style(18, 1).rotation, 90);
    QCOMPARE(sheet.style(18, 3).fill, excelPaletteColor(Excel::LightGrey));
    QCOMPARE(sheet.style(20, 4).left, QStringLiteral("thin"));
    QCOMPARE(sheet.style(22, 6).bottom, QStringLiteral("thin"));
    QCOMPARE(sheet.text(24, 2), QStringLiteral("График"));

    const Anchor anchor = anchorOf(XlsxPackage(first));
    QCOMPARE(anchor.pictures, 1);
    QCOMPARE(QPoint(anchor.col, anchor.row), QPoint(1, 24)); // B25, counted from 0
}

// The second sheet of a real workbook holds the consistency page as the window shows it, under a Russian locale:
// the criteria's titles over their three columns, a row per rater from row 7 with its numbers as numbers, the mark
// of chance answers on amber, and the group's agreement two rows below the last rater.
void TestResultExport::consistencySheet()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto restoreLocale = qScopeGuard([before] { QLocale::setDefault(before); });
    ExportFixture fixture(6);
    fixture.group.pass(5, byNumber);
    fixture.group.pass(2, roundTheCircle);
    // Member 3's sheet as the manual entry stores it: scores without answers.
    QVector<ScoreRecords::Score> typed;
    for (int k = 0; k < 6; ++k)
        typed.append({qint32(FirstMenId + k), 10 - 2 * k, k % 2 == 0 ? 6 : 4});
    ScoreRecords::replaceSheet(fixture.group.folder.db(), GroupId, qint32(FirstMenId + 2), typed);
    RealWorkbooks workbooks(fixture);
    QVector<QStringList> page;
    QString agreement;
    fixture.group.open([&](TResult_Form* form) {
        page = shownRows(form->consistencyGrid());
        agreement = child<QLabel>(form, "Agreement_Label")->text();
        pressExport(form);
    });
    QVERIFY(fixture.messages.shown.isEmpty());
    QCOMPARE(page.size(), 3);
    QCOMPARE(page.at(0).at(ResultViews::ConsistencyText::Mark), ResultViews::ConsistencyText::LikeRandom);
    QCOMPARE(page.at(1).at(ResultViews::ConsistencyText::Mark), ResultViews::ConsistencyText::FromScores);

    const XlsxWorkbook book = readXlsxWorkbook(workbooks.opened.value(0));
    QCOMPARE(book.sheetNames().size(), 2);
    QCOMPARE(book.sheetNames().at(1), ExcelExport::ConsistencySheet);
    const XlsxSheet& sheet = book.sheetAt(2);
    QCOMPARE(sheet.text(5, 1), QStringLiteral("№"));
    QCOMPARE(sheet.text(5, 3), QStringLiteral("Способности"));
    QCOMPARE(sheet.text(5, 6), QStringLiteral("Моральные качества"));
    QVERIFY(sheet.merges().contains(CellRect{5, 3, 5, 5}));
    QVERIFY(sheet.merges().contains(CellRect{5, 6, 5, 8}));
    QCOMPARE(sheet.text(6, 4), QStringLiteral("ζ"));

    // Each cell as the page shows it; a cell is a number exactly when its text reads as one ("< 0,001" does not).
    int numbers = 0;
    for (int row = 0; row < page.size(); ++row) {
        for (int column = 0; column < page.at(row).size(); ++column) {
            const QString shown = page.at(row).at(column);
            bool isNumber = false;
            QLocale().toDouble(shown, &isNumber);
            const QString where = QStringLiteral("row %1, column %2: %3, on the page %4")
                                      .arg(7 + row)
                                      .arg(column + 1)
                                      .arg(shownIn(sheet, 7 + row, column + 1), shown);
            QVERIFY2(shownIn(sheet, 7 + row, column + 1) == shown, qPrintable(where));
            QVERIFY2(sheet.number(7 + row, column + 1).has_value() == isNumber, qPrintable(where));
            numbers += isNumber;
        }
    }
    QCOMPARE(numbers, 3 + 6 + 4 + 6); // the list numbers, and d, ζ, p where there are any
    QCOMPARE(sheet.style(7, 9).fill, excelPaletteColor(Excel::LightOrange));
    QVERIFY(sheet.style(8, 9).fill != sheet.style(7, 9).fill);
    QVERIFY(sheet.text(10, 1).isEmpty());
    QStringList lines;
    for (int row = 11; !sheet.text(row, 1).isEmpty(); ++row)
        lines << sheet.text(row, 1);
    QCOMPARE(lines.join(QLatin1Char('\n')), agreement);
}

// The window's warning about damaged rows stands above the header block of the workbook.
void TestResultExport::damageWarningInTheWorkbook()
{
    ExportFixture fixture;
    fixture.group.score(3, 3, -1, 2);
    fixture.group.open([&](TResult_Form* form) {
        QVERIFY(!form->damageNotice().isEmpty());
        pressExport(form);
        QCOMPARE(fixture.cell(4, 2), form->damageNotice());
        const int written = fixture.calls.indexOf("B4.Value = \"" + form->damageNotice() + "\"");
        QVERIFY(written > 0);
        QCOMPARE(fixture.calls.mid(written + 1, 2), (QStringList{"B4.Font.Bold = true", "B4.Font.ColorIndex = 9"}));
    });
}

// Enter on a focused "Экспорт в Excel" exports and leaves the window open; back in the grid, Enter presses OK.
void TestResultExport::enterOnTheFocusedButton()
{
    ExportFixture fixture;
    fixture.group.open([&](TResult_Form* form) {
        QPushButton* exportButton = child<QPushButton>(form, "BitBtn1");
        exportButton->setFocus();
        QTest::keyClick(exportButton, Qt::Key_Return);
        QVERIFY2(fixture.calls.contains(QStringLiteral("Visible = true")), "the export ran");
        QVERIFY(form->isVisible());
        QCOMPARE(form->result(), 0);
        form->resultGrid()->setFocus();
        QTest::keyClick(form->resultGrid(), Qt::Key_Return);
        QCOMPARE(form->result(), int(QDialog::Accepted));
    });
}

QTEST_MAIN(TestResultExport)
#include "tst_resultexport.moc"
