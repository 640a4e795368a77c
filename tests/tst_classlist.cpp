// Whole class lists in the main window, driven as a user drives them: a list imported from a file through its
// preview, exported and imported again, who has rated ("Оценил" and its footer) as the store changes, a group copied
// for a re-test, and the count in the results window.

#include "app/MainFrm.h"
#include "assessment/InputTestData_Frm.h"
#include "assessment/Instr_Frm.h"
#include "assessment/Test_Frm.h"
#include "people/AddGroup_Frm.h"
#include "people/ImportList_Frm.h"
#include "people/PeopleRecords.h"
#include "platform/FileDialogs.h"
#include "results/Result_Frm.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace TestSupport;
using PeopleRecords::Member;

namespace {

// Group_ID values that fillGroups inserts. 10 is "Бета", with four members and eight TEST rows,
// and 11 is "Пустая", with no members.
constexpr qint32 Beta = 10;
constexpr qint32 Empty = 11;
// The same caption is expected on the file dialog request, on the preview window and on the error
// message box for a bad file.
const QString ImportCaption = QStringLiteral("Импорт списка");

// "Бета": participants 100, 102 (also an expert) and 103, and 101, an expert who takes no part; 100 and 102 have
// rated. "Пустая" has no members.
void fillGroups(Database& db)
{
    // Every group is put in base 1, and the Fixture sets CurrentDB_ID to 1 so that the main window
    // lists these groups.
    db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
    // GROUP must be quoted because it is an SQL keyword. The comment 'весенний опрос' is read back
    // by copyForARetest, and "Пустая" has a null Date_Test.
    db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name, Date_Test, Comments) values "
                           "(10, 1, 'Бета', '2026-03-01', 'весенний опрос'), (11, 1, 'Пустая', null, '')"));
    // NumberInList runs 1 to 4, so the `before` list in importPreview_data starts "1|Иванов
    // Иван|1|0|староста". 101 has IsMember 0, which leaves three participants out of four rows.
    db.exec(QStringLiteral(
        "insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, Comments, IsMemberN, IsExpertN) "
        "values (100, 10, 1, 'Иванов Иван', 1, 0, 'староста', 1, 0), (101, 10, 2, 'Петров Пётр', 0, 1, '', 0, 1), "
        "(102, 10, 3, 'Сидоров Сидор', 1, 1, '', 1, 1), (103, 10, 4, 'Агеев Антон', 1, 0, '', 1, 0)"));
    // Two raters times four rated members gives eight TEST rows, with ID_Test holding the rater's
    // Men_ID. In list order this makes the Оценил ticks "1010" and the footer "2 из 3".
    for (int rater : {100, 102})
        for (int rated : {100, 101, 102, 103})
            db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) "
                                   "values (10, %1, %2, 3, 3)")
                        .arg(rater)
                        .arg(rated));
}

// Each test builds its own Fixture, so every test starts from the same four members and eight
// ratings.
struct Fixture
{
    ProgramFolder folder;
    std::unique_ptr<TMain_Form> main;
    // Every file dialog request is recorded here and answered with chosenFile. An empty chosenFile
    // acts as Отмена: fileThatIsNoListIsOneMessage clears it and expects no new message.
    QVector<FileDialogs::Request> fileRequests;
    QString chosenFile;

    Fixture()
    {
        // The rows are inserted and the base is chosen before the main window is created and
        // shown.
        fillGroups(folder.db());
        folder.dm().CurrentDB_ID = 1;
        main = std::make_unique<TMain_Form>();
        main->show();
        // The handler captures `this`, so it must be reset in the destructor before the Fixture
        // dies.
        FileDialogs::setHandler([this](const FileDialogs::Request& request) {
            fileRequests.append(request);
            return chosenFile;
        });
    }
    ~Fixture()
    {
        // Clearing the handler first keeps a later test from calling back into a destroyed
        // Fixture.
        FileDialogs::setHandler({});
        main->close();
    }
    Dataset& groups() { return folder.dm().Group_Query; }
    Dataset& men() { return folder.dm().Men_Query; }
    Database& db() { return folder.db(); }
    // Returns the first column of the first row as an integer, as used by the `count(*)` queries.
    qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }
    // A failing QVERIFY here only returns from this helper. The test goes on running, but QTest
    // has already recorded the failure.
    void select(qint32 groupId) { QVERIFY(groups().locate(QStringLiteral("Group_ID"), groupId)); }
    // Writes the bytes under the given name in the program folder and returns the full path.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile out(path);
        // QVERIFY cannot be used in a function that returns a value, so a failed write stops the
        // whole run with qFatal instead.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Members in the order groupMembers gives them, each as "number|FIO|member|expert|comments"
    // with the flags as 0 or 1. For example, 102 becomes "3|Сидоров Сидор|1|1|".
    QStringList members(qint32 groupId)
    {
        QStringList result;
        for (const Member& m : PeopleRecords::groupMembers(db(), groupId))
            result << QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(m.numberInList)
                          .arg(m.fio)
                          .arg(int(m.isMember))
                          .arg(int(m.isExpert))
                          .arg(m.comments);
        return result;
    }
    // The "Оценил" column top to bottom ("1" ticked) and its footer.
    QString rated()
    {
        DataGrid* grid = main->Data_Grid;
        QString ticks;
        // For Бета at the start, the rows 100, 101, 102 and 103 give "1010", and with the footer
        // the result is "1010 2 из 3".
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            ticks += grid->model()->index(row, TMain_Form::RatedColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked
                         ? QLatin1Char('1')
                         : QLatin1Char('0');
        return ticks + QLatin1Char(' ') + grid->footerText(TMain_Form::RatedColumn);
    }
};

// Reads the preview grid one row per string. Cells without a check state give their text, a partly
// checked cell gives "?", and any other check state gives "1" or "0". For example,
// "3|1|Кто-то|1|?||…" shows an Эксперт value that could not be read.
QStringList shownRows(TImportList_Form* form)
{
    const QAbstractItemModel* model = child<QTableView>(form, "Rows_View")->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QVariant check = model->index(row, c).data(Qt::CheckStateRole);
            const int state = check.toInt();
            cells << (!check.isValid()                ? model->index(row, c).data().toString()
                      : state == Qt::PartiallyChecked ? QStringLiteral("?")
                                                      : QString::number(state == Qt::Checked));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QString summaryOf(TImportList_Form* form)
{
    return child<QLabel>(form, "Summary_Label")->text();
}

} // namespace

class TestClassList : public QObject
{
    Q_OBJECT
private slots:
    // Test mode makes QStandardPaths use separate test locations, so the runs leave the user's own
    // settings and data alone.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        initKoltraResources();
    }

    void importTheClass();
    void importPreview_data();
    void importPreview();
    void fileThatIsNoListIsOneMessage();
    void exportedListImportsTheSame_data();
    void exportedListImportsTheSame();
    void ratedFollowsPassEntryAndRemoval();
    void ratedSortsLikeTheOtherFlags();
    void copyForARetest();
    void resultsWindowCountsTheRaters();
};

// Imports a 25-row roster file into the empty group through the real action, the dialog handler
// and the preview.
void TestClassList::importTheClass()
{
    Fixture f;
    f.select(Empty);
    MessageRecorder messages;
    f.chosenFile = QFINDTESTDATA("data/roster-7b.csv");
    QStringList rows;
    QString summary;
    qint64 storeMs = -1;
    // Registered before the action is triggered, so the checks and the key press happen while the
    // preview is open.
    whenShown<TImportList_Form>([&](TImportList_Form* form) {
        QCOMPARE(form->windowTitle(), ImportCaption);
        rows = shownRows(form);
        summary = summaryOf(form);
        QVERIFY(child<QPushButton>(form, "OK_But")->isEnabled());
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(form->focusWidget(), Qt::Key_Return); // OK has the focus
        storeMs = clock.elapsed();
    });
    f.main->ImportList_Action->trigger();
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(f.fileRequests.size(), 1);
    QCOMPARE(f.fileRequests[0].caption, ImportCaption);
    QVERIFY(!f.fileRequests[0].save);
    // The open dialog must offer workbooks among its filters, even though the chosen file is CSV.
    QVERIFY(f.fileRequests[0].filters.join(' ').contains(QStringLiteral("*.xlsx")));

    QCOMPARE(rows.size(), 25);
    QCOMPARE(rows[0], QStringLiteral("2|1|Алексеев Дмитрий Сергеевич|1|0||"));
    QCOMPARE(rows[23], QStringLiteral("25|24|Семенова Наталья Петровна|0|1|классный руководитель|"));
    QCOMPARE(summary, QStringLiteral("Будут добавлены в группу «Пустая» строки без замечаний: 25 из 25."));
    QVERIFY2(storeMs >= 0 && storeMs < 1000, qPrintable(QString::number(storeMs)));

    QCOMPARE(f.count("select count(*) from USER where Group_ID = 11"), 25);
    QCOMPARE(f.members(Empty).last(), QStringLiteral("25|Орлов Виктор Ильич|1|1|психолог школы"));
    // The list is read again and the first of the list selected; no one has rated yet.
    QCOMPARE(f.groups().asInteger(QStringLiteral("Group_ID")), Empty);
    QCOMPARE(f.men().recordCount(), 25);
    QCOMPARE(f.men().asString(QStringLiteral("FIO")), QStringLiteral("Алексеев Дмитрий Сергеевич"));
    // Column 2 of the footer counts 23 participants out of the 25 imported rows, which matches the
    // "из 23" of the Оценил footer. rows[23] is one of the two non-participants.
    QCOMPARE(f.main->Data_Grid->footerText(2), QStringLiteral("23"));
    QVERIFY(f.rated().endsWith(QStringLiteral(" 0 из 23")));
}

void TestClassList::importPreview_data()
{
    QTest::addColumn<QByteArray>("file");
    // "group gone" and "number taken" change the base from inside the open preview, as another
    // running copy would, before OK is pressed.
    QTest::addColumn<QString>("how"); // "ok", "cancel", "group gone", "number taken"
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("stored"); // Бета afterwards

    const QStringList before{QStringLiteral("1|Иванов Иван|1|0|староста"), QStringLiteral("2|Петров Пётр|0|1|"),
                             QStringLiteral("3|Сидоров Сидор|1|1|"), QStringLiteral("4|Агеев Антон|1|0|")};
    // A semicolon-separated file whose header names the columns. Новиков has no number, Старый
    // Номер asks for 3, which Сидоров already holds, and Орлова marks Эксперт with "x".
    const QByteArray twoGoodOneBad = QStringLiteral("ФИО;Эксперт;№\n"
                                                    "Новиков Ной;да;\n"
                                                    "Старый Номер;нет;3\n"
                                                    "Орлова Оля;x;9\n")
                                         .toUtf8();
    // The expected rows show Новиков given 10, the number after the 9 in the file, and "x" read as
    // an expert. Only the row with the taken number 3 carries a remark.
    const QStringList twoGoodOneBadShown{QStringLiteral("2|10|Новиков Ной|1|1||"),
                                         QStringLiteral("3|3|Старый Номер|1|0||Номер 3 уже есть у члена группы"),
                                         QStringLiteral("4|9|Орлова Оля|1|1||")};
    const QString twoGoodOneBadSummary =
        QStringLiteral("Будут добавлены в группу «Бета» строки без замечаний: 2 из 3. Выделенные строки с замечаниями "
                       "добавлены не будут; исправьте их в файле и импортируйте снова.");
    QTest::newRow("good rows go in, the bad one stays out")
        << twoGoodOneBad << "ok" << twoGoodOneBadShown << twoGoodOneBadSummary << QStringList()
        << before + QStringList{QStringLiteral("9|Орлова Оля|1|1|"), QStringLiteral("10|Новиков Ной|1|1|")};
    QTest::newRow("cancelled") << twoGoodOneBad << "cancel" << twoGoodOneBadShown << twoGoodOneBadSummary
                               << QStringList() << before;
    // The columns are in a different order here. One row has no FIO, and the other has a taken
    // number and the unreadable value «может», so no row can be added and OK stays disabled.
    QTest::newRow("nothing to add") << QByteArray("ФИО;№;Эксперт\n;5;\nКто-то;1;может\n") << "cancel"
                                    << QStringList{QStringLiteral("2|5||1|0||Нет фамилии, имени и отчества"),
                                                   QStringLiteral("3|1|Кто-то|1|?||Номер 1 уже есть у члена группы; "
                                                                  "непонятное значение «может» в столбце «Эксперт»: "
                                                                  "нужно 1 или 0, да или нет, + или пусто, x")}
                                    << QStringLiteral("Ни одну строку списка нельзя добавить в группу «Бета»: в каждой "
                                                      "есть замечания.")
                                    << QStringList() << before;
    QTest::newRow("another copy removed the group meanwhile")
        << twoGoodOneBad << "group gone" << twoGoodOneBadShown << twoGoodOneBadSummary
        << QStringList{PeopleRecords::GroupGone} << QStringList();
    QTest::newRow("another copy took a number meanwhile: that row stays out too")
        << twoGoodOneBad << "number taken" << twoGoodOneBadShown << twoGoodOneBadSummary
        << QStringList{QStringLiteral("Номер 9 уже есть у другого члена группы!")}
        << before + QStringList{QStringLiteral("9|Кто-то другой|1|0|"), QStringLiteral("10|Новиков Ной|1|1|")};
}

void TestClassList::importPreview()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, how);
    QFETCH(QStringList, shown);
    QFETCH(QString, summary);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, stored);
    Fixture f;
    f.select(Beta);
    MessageRecorder recorder;
    f.chosenFile = f.file(QStringLiteral("list.csv"), file);
    QStringList shownAfterRetry;
    whenShown<TImportList_Form>([&](TImportList_Form* form) {
        QCOMPARE(shownRows(form), shown);
        QCOMPARE(summaryOf(form), summary);
        auto* ok = child<QPushButton>(form, "OK_But");
        // OK is enabled exactly when at least one row can be added, which is when the summary
        // opens with "Будут".
        QCOMPARE(ok->isEnabled(), summary.startsWith(QStringLiteral("Будут")));
        if (how == QLatin1String("cancel")) {
            QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
            return;
        }
        if (how == QLatin1String("group gone"))
            PeopleRecords::removeGroup(f.db(), Beta);
        if (how == QLatin1String("number taken"))
            PeopleRecords::addMember(f.db(), Beta, {9, QStringLiteral("Кто-то другой"), true, false, {}});
        // After the "number taken" change, this click gives the one message and keeps the preview
        // open.
        QTest::mouseClick(ok, Qt::LeftButton);
        if (how == QLatin1String("number taken")) {
            // The preview stays, marks the row whose number is gone and adds the rest.
            QVERIFY(form->isVisible());
            shownAfterRetry = shownRows(form);
            QTest::mouseClick(ok, Qt::LeftButton);
        }
    });
    f.main->ImportList_Action->trigger();
    QCOMPARE(recorder.texts(), messages);
    if (how == QLatin1String("number taken"))
        QCOMPARE(shownAfterRetry[2], QStringLiteral("4|9|Орлова Оля|1|1||Номер 9 уже есть у члена группы"));
    QCOMPARE(f.members(Beta), stored);
    if (how == QLatin1String("group gone")) {
        // QTRY_COMPARE polls until only "Пустая" is left in the group list.
        QTRY_COMPARE(f.groups().recordCount(), 1); // the lists were read again
        QCOMPARE(f.count("select count(*) from USER"), 0);
    }
    if (how == QLatin1String("ok") || how == QLatin1String("number taken"))
        QCOMPARE(f.men().asString(QStringLiteral("FIO")), QStringLiteral("Новиков Ной")); // first in the file
}

void TestClassList::fileThatIsNoListIsOneMessage()
{
    Fixture f;
    f.select(Beta);
    MessageRecorder messages;
    // Sixteen binary bytes with embedded zeros. The length is passed explicitly because the first
    // zero would otherwise end the literal.
    f.chosenFile = f.file(QStringLiteral("фото.csv"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    bool previewShown = false;
    // Records whether a preview is open at the moment the error box appears, which shows the file
    // is rejected before any preview.
    messages.onShow = [&](const Messages::Request&) { previewShown = shownWindow<TImportList_Form>() != nullptr; };
    f.main->ImportList_Action->trigger();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].caption, ImportCaption);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(messages.shown[0].text,
             QStringLiteral("Файл «фото.csv» не подходит для импорта списка: в нем не текст, а двоичные данные."));
    QVERIFY(!previewShown);
    // The four members of Бета are untouched.
    QCOMPARE(f.count("select count(*) from USER"), 4);

    // Отмена in the file dialog: nothing at all.
    f.chosenFile.clear();
    f.main->ImportList_Action->trigger();
    QCOMPARE(messages.shown.size(), 1);
}

void TestClassList::exportedListImportsTheSame_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("workbook") << ".xlsx";
    QTest::newRow("CSV") << ".csv";
}

void TestClassList::exportedListImportsTheSame()
{
    QFETCH(QString, suffix);
    Fixture f;
    f.select(Beta);
    // A comment holding quotes and a semicolon, the separator of imported lists, checks that the
    // export quotes it and the import reads it back whole.
    f.db().exec(QStringLiteral("update USER set Comments = 'пишет \"стихи\"; поёт' where Men_ID = 103"));
    MessageRecorder messages;
    f.chosenFile = QDir(f.folder.path()).filePath(QStringLiteral("Бета") + suffix);
    f.main->ExportList_Action->trigger();
    QCOMPARE(f.fileRequests.size(), 1);
    QVERIFY(f.fileRequests[0].save);
    // The dialog proposes the workbook name in both rows, and the CSV row saves under its own
    // suffix.
    QCOMPARE(f.fileRequests[0].fileName, QStringLiteral("Бета.xlsx"));
    QCOMPARE(
        messages.texts(),
        QStringList{QStringLiteral("Список группы сохранен в файл\n%1").arg(QDir::toNativeSeparators(f.chosenFile))});

    f.select(Empty);
    // chosenFile still points at the exported file, so the import reads back exactly what was
    // written.
    whenShown<TImportList_Form>([](TImportList_Form* form) { click(form, "OK_But"); });
    f.main->ImportList_Action->trigger();
    // Numbers, names, flags and comments all arrive unchanged in "Пустая".
    QCOMPARE(f.members(Empty), f.members(Beta));
    // Ratings are not carried over with the list.
    QCOMPARE(f.count("select count(*) from TEST where ID_Group = 11"), 0);
}

void TestClassList::ratedFollowsPassEntryAndRemoval()
{
    Fixture f;
    f.select(Beta);
    // A minimal RTF instruction file is placed in the program folder. The pass below goes through
    // the instruction dialog first.
    QFile instruction(QDir(f.folder.path()).filePath(QStringLiteral("Instruct.rtf")));
    QVERIFY(instruction.open(QIODevice::WriteOnly));
    instruction.write("{\\rtf1 Instruction\\par}");
    instruction.close();
    MessageRecorder messages;
    QCOMPARE(f.main->Data_Grid->datasetModel()->headerData(TMain_Form::RatedColumn, Qt::Horizontal),
             QStringLiteral("Оценил"));
    QCOMPARE(f.rated(), QStringLiteral("1010 2 из 3"));

    // A pass by Агеев (fourth): "Выше" to every pair.
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 103));
    whenShown<TInstr_Form>([](TInstr_Form* dialog) {
        whenShown<TTest_Form>([](TTest_Form* form) {
            // Each key press answers a pair or moves on with Continue. The cap of 100 presses ends
            // the loop even if the form never closes.
            for (int answers = 0; form->isVisible() && answers < 100; ++answers) {
                if (form->findChild<QWidget*>(QStringLiteral("Continue_But"))->isVisible())
                    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
                else
                    QTest::keyClick(form->focusWidget(), '+');
            }
        });
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    f.main->BeginTest->trigger();
    // Агеев's sheet holds one rating for each of the four members, including 101, who is no
    // participant.
    QCOMPARE(f.count("select count(*) from TEST where ID_Group = 10 and ID_Test = 103"), 4);
    QCOMPARE(f.rated(), QStringLiteral("1011 3 из 3"));
    QCOMPARE(f.men().asInteger(QStringLiteral("Men_ID")), 103); // the rater stays selected

    // Removing Сидоров takes his sheet along.
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 102));
    f.main->DelTest->trigger();
    // Three rows are left: 100 and 103 are participants and have rated, and 101 is not a
    // participant, giving "101 2 из 2".
    QCOMPARE(f.rated(), QStringLiteral("101 2 из 2"));

    // Manual entry for a new participant without a sheet: OK stores one.
    PeopleRecords::addMember(f.db(), Beta, {5, QStringLiteral("Новиков Ной"), true, false, {}});
    f.main->OpenMenList();
    // Новиков, fourth by number, has no sheet yet, so the ticks are "1010" out of three
    // participants.
    QCOMPARE(f.rated(), QStringLiteral("1010 2 из 3"));
    QVERIFY(f.men().locate(QStringLiteral("FIO"), QStringLiteral("Новиков Ной")));
    // OK is pressed without any edit and still stores a sheet for Новиков.
    whenShown<TInputTestData_Form>([](TInputTestData_Form* form) { click(form, "OK_But"); });
    f.main->InputDataTest_Action->trigger();
    QCOMPARE(f.rated(), QStringLiteral("1011 3 из 3"));
    QCOMPARE(f.men().asString(QStringLiteral("FIO")), QStringLiteral("Новиков Ной"));
}

void TestClassList::ratedSortsLikeTheOtherFlags()
{
    Fixture f;
    f.select(Beta);
    QHeaderView* header = f.main->Data_Grid->horizontalHeader();
    // Clicks the middle of the Оценил header section, worked out from its viewport position and
    // size.
    const auto clickRated = [&] {
        const int column = TMain_Form::RatedColumn;
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 102));
    clickRated(); // first click: those who rated first
    // Raters 100 and 102 move to the top ("1100"), and the selection stays on 102.
    QCOMPARE(f.rated(), QStringLiteral("1100 2 из 3"));
    QCOMPARE(f.men().asInteger(QStringLiteral("Men_ID")), 102);
    clickRated();
    // The second click reverses the order, putting 101 and 103, who have not rated, first.
    QCOMPARE(f.rated(), QStringLiteral("0011 2 из 3"));
}

void TestClassList::copyForARetest()
{
    Fixture f;
    f.select(Beta);
    MessageRecorder messages;
    QString caption, name, comments;
    QDate date;
    whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) {
        caption = form->windowTitle();
        name = child<QLineEdit>(form, "GroupName_Edit")->text();
        date = child<QDateEdit>(form, "DateTest_DateEdit")->date();
        comments = child<QLineEdit>(form, "Comments_Edit")->text();
        click(form, "OK_But");
    });
    f.main->GroupCopy_Action->trigger();
    QCOMPARE(caption, QStringLiteral("Копирование группы"));
    QCOMPARE(name, QStringLiteral("Бета (повтор)"));
    // The copy dialog proposes today's date, but keeps the comments of Бета.
    QCOMPARE(date, QDate::currentDate());
    QCOMPARE(comments, QStringLiteral("весенний опрос"));
    const qint32 copy = qint32(f.groups().asInteger(QStringLiteral("Group_ID")));
    QVERIFY(copy != Beta);
    QCOMPARE(f.groups().asString(QStringLiteral("Group_Name")), name);
    QCOMPARE(f.members(copy), f.members(Beta));
    QCOMPARE(f.count(QStringLiteral("select count(*) from TEST where ID_Group = %1").arg(copy)), 0);
    // The members are copied but none of their ratings, so no one in the new group has rated.
    QCOMPARE(f.rated(), QStringLiteral("0000 0 из 3"));

    // A long name is cut so that the mark of the copy shows whole within the 50 characters.
    PeopleRecords::updateGroup(f.db(), copy, QString(50, QChar(u'Ж')), {}, {});
    f.main->OpenGroupList();
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), copy));
    whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) {
        name = child<QLineEdit>(form, "GroupName_Edit")->text();
        click(form, "Cancel_But");
    });
    const qint64 groups = f.count("select count(*) from \"GROUP\"");
    f.main->GroupCopy_Action->trigger();
    // 41 letters plus " (повтор)", which is nine characters, keeps the proposed name at 50.
    QCOMPARE(name, QString(41, QChar(u'Ж')) + QStringLiteral(" (повтор)"));
    // Cancel in the copy dialog adds no group.
    QCOMPARE(f.count("select count(*) from \"GROUP\""), groups);
}

void TestClassList::resultsWindowCountsTheRaters()
{
    Fixture f;
    f.select(Beta);
    QString rated;
    whenShown<TResult_Form>([&](TResult_Form* form) {
        // The label counts raters among participants, the same 2 of 3 as the Оценил footer.
        rated = child<QLabel>(form, "Rated_Label")->text();
        form->close();
    });
    f.main->ResultTest->trigger();
    QCOMPARE(rated, QStringLiteral("Оценили: 2 из 3"));
}

// Unlike the cipher tests, this one needs a full application object because it creates widgets.
QTEST_MAIN(TestClassList)
#include "tst_classlist.moc"
