// "Экспорт в Excel" pressed in the results window: what the window hands to the spreadsheet, the settings it
// passes on, the missing template, a failure half-way, and the window as it was afterwards.

#include "data/Settings.h"
#include "platform/Shell.h"
#include "platform/XlsxApplication.h"
#include "platform/XlsxPackage.h"
#include "results/KoltraTemplate.h"
#include "results/Result_Frm.h"
#include "widgets/BubbleChart.h"
#include "support/RecordingExcel.h"
#include "support/ResultsGroup.h"
#include "support/TestSupport.h"
#include "support/XlsxAnchor.h"
#include "widgets/DataGrid.h"
#include "widgets/ElidedLabel.h"
#include "widgets/RankGrid.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace TestSupport;

namespace {

// A group of four with scores and comments, a template in its program folder, and spreadsheets that are recorded.
struct ExportFixture
{
    ExportFixture()
    {
        group.score(1, 2, 3, 1);
        group.score(1, 3, 2, 2);
        group.score(1, 4, 1, 3);
        group.score(2, 1, 3, 3);
        group.score(2, 3, 1, 1);
        group.score(2, 4, 2, 2);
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

    Group group{4};
    MessageRecorder messages;
    QString failOn;
    QString documentName;
    QStringList calls;
    QMap<QPair<int, int>, QString> cells;
    QImage picture;
};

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
        // The chart went in as drawn for paper, at its size in the window, and no file was left anywhere.
        QCOMPARE(fixture.picture, form->chart()->renderImage());
        QCOMPARE(fixture.picture.size(), form->chart()->size());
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
    QFile::remove(fixture.templatePath());
    QVERIFY(QFile::copy(QStringLiteral(KOLTRA_TEMPLATE), fixture.templatePath()));
    QTemporaryDir documents;
    QStringList opened;
    TResult_Form::setExcelFactoryForTesting(
        [&](const QString& name, std::function<void(const QString&)> saved) -> std::unique_ptr<ExcelApplication> {
            return KoltraTemplate::makeApplication(documents.path(), name, [&, saved](const QString& path) {
                opened << path;
                saved(path);
            });
        });
    QString fio;
    QString rank;
    QString score;
    QStringList shellOpened;
    Shell::setHandlerForTesting([&](const QString& path) {
        shellOpened << path;
        return true;
    });
    const auto restoreShell = qScopeGuard([] { Shell::setHandlerForTesting({}); });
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
        QCOMPARE(notice->fullText(), QStringLiteral("Книга сохранена: ") + QDir::toNativeSeparators(opened.value(1)));
        QCOMPARE(notice->accessibleName(), notice->fullText());
        shellOpened.clear();
        openFolder->setFocus();
        QTest::keyClick(openFolder, Qt::Key_Space);
        QCOMPARE(shellOpened, QStringList{documents.path()});
    });
    QVERIFY(fixture.messages.shown.isEmpty());
    const QString first = QDir(documents.path()).filePath(QStringLiteral("7 «Б» класс - Общий взгляд на группу.xlsx"));
    QCOMPARE(
        opened,
        (QStringList{
            first, QDir(documents.path()).filePath(QStringLiteral("7 «Б» класс - Общий взгляд на группу (2).xlsx"))}));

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
        QCOMPARE(fixture.calls.mid(written + 1, 2),
                 (QStringList{"B4.Font.Bold = true", "B4.Font.ColorIndex = 9"}));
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
