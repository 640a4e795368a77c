// The paired-comparison window driven as a rater drives it: the keys and buttons, the pressed look, stepping back,
// closing early, the finish, and the rows that reach tables TEST and PAIRS.

#include "data/DataMod.h"
#include "assessment/Test_Frm.h"
#include "people/PeopleRecords.h"
#include "results/Consistency.h"
#include "support/ScoreSheet.h"
#include "support/TestSupport.h"
#include "widgets/ScreenReader.h"

#include <QAccessible>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

using namespace TestSupport;

namespace {

// A group of `n` members of the current logical database, listed by number; the member list's current row is the
// member numbered `rater`.
struct Group
{
    Group(int n, int rater = 1)
    {
        Database& db = folder.db();
        db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
        folder.dm().CurrentDB_ID = 1;
        groupId = PeopleRecords::addGroup(db, 1, QStringLiteral("7 Б"), QDate(2026, 9, 1), QString());
        const QStringList names{QStringLiteral("Константинопольский Александр Владиславович"),
                                QStringLiteral("Белова Анастасия Игоревна"), QStringLiteral("Воронцов Илья Дмитриевич"),
                                QStringLiteral("Григорьева Екатерина Павловна")};
        for (int k = 0; k < n; ++k)
            ids.append(PeopleRecords::addMember(db, groupId, {k + 1, names.value(k, QStringLiteral("Член %1").arg(k + 1)),
                                                              true, false, QString()}));
        folder.dm().openGroupQuery({});
        folder.dm().openMenQuery({{QStringLiteral("NumberInList"), false}});
        folder.dm().Men_Query.locate(QStringLiteral("NumberInList"), rater);
    }
    qint32 raterId() const { return qint32(Main_DataModule->Men_Query.asInteger(QStringLiteral("Men_ID"))); }
    QStringList sheet() { return scoreSheet(folder.db(), groupId, raterId()); }
    void run() { ExecuteTest_Form(groupId, raterId()); }

    ProgramFolder folder;
    qint32 groupId = 0;
    QVector<qint32> ids;
};

QWidget* target(TTest_Form* form)
{
    return form->focusWidget() ? form->focusWidget() : form;
}

void key(TTest_Form* form, char ch)
{
    QTest::keyClick(target(form), ch);
}

void escape(TTest_Form* form)
{
    QTest::keyClick(target(form), Qt::Key_Escape);
}

// The window's visible state: criterion, the two names, progress and whether Back is enabled.
QString state(TTest_Form* form)
{
    return QStringLiteral("%1 | %2 | %3 | %4 | %5")
        .arg(child<QLabel>(form, "TypeEstimate_Label")->text(), child<QLabel>(form, "FirstMen_StaticText")->text(),
             child<QLabel>(form, "SecondMen_StaticText")->text(), child<QLabel>(form, "Progress_Label")->text(),
             child<QPushButton>(form, "Back_But")->isEnabled() ? QStringLiteral("назад") : QStringLiteral("-"));
}

bool noticeShown(TTest_Form* form)
{
    return child<QStackedWidget>(form, "Pages")->currentWidget() == child<QWidget>(form, "Notice_Page");
}

// Enter on the focused control: on the notice between the criteria, "Продолжить".
void enter(TTest_Form* form)
{
    QTest::keyClick(target(form), Qt::Key_Return);
}

const QString Closing = QStringLiteral("Тестирование еще не завершено. Прервать тестирование и не сохранять результаты "
                                       "тестирования?");

} // namespace

class TestAssessment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initKoltraResources(); }
    void windowShowsTheFirstPair();
    void keysAnswer_data();
    void keysAnswer();
    void focusedButtonAnswersOnEnterAndSpace();
    void noticeBetweenTheCriteria();
    void escapeStepsBackAcrossTheSwitch();
    void screenReaderHearsEachNewPairOnce();
    void fullPassWithTheKeysIsStored();
    void answersStoredPairByPair();
    void closingEarly();
    void failedStoreCanBeRetried_data();
    void failedStoreCanBeRetried();
    void groupOfOneStartsNothing();
};

void TestAssessment::windowShowsTheFirstPair()
{
    Group group(3, 2);
    MessageRecorder messages;
    const auto selected = Main_DataModule->Men_Query.bookmark();
    whenShown<TTest_Form>([&](TTest_Form* form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Оценивание - Белова Анастасия Игоревна"));
        QCOMPARE(state(form), QStringLiteral("Способности | Константинопольский Александр Владиславович | "
                                             "Белова Анастасия Игоревна | Пара 1 из 6 | -"));
        // The window covers the screen, and the pair grows with it; the longest name still shows whole.
        QTRY_COMPARE(form->frameGeometry(), form->screen()->availableGeometry());
        QLabel* first = child<QLabel>(form, "FirstMen_StaticText");
        QVERIFY(first->font().pointSizeF() > 12);
        QVERIFY(first->contentsRect().width() >= first->fontMetrics().horizontalAdvance(first->text()));
        QVERIFY(first->mapTo(form, first->rect().bottomRight()).x() < form->width());
        // A screen reader hears the names themselves.
        QCOMPARE(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name), first->text());
        QCOMPARE(form->focusWidget(), child<QPushButton>(form, "Above_But"));
        escape(form); // nothing to step back to, and Esc never closes the window
        QVERIFY(form->isVisible());
        QVERIFY(messages.shown.isEmpty());
        form->done(QDialog::Rejected);
    });
    group.run();
    QCOMPARE(Main_DataModule->Men_Query.bookmark().key, selected.key);
    QCOMPARE(group.sheet(), QStringList());
}

void TestAssessment::keysAnswer_data()
{
    QTest::addColumn<char>("ch");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("cell"); // A[1][0] after answering the pair (0, 1)
    QTest::newRow("+") << '+' << "Above_But" << 2;
    QTest::newRow("=") << '=' << "Above_But" << 2;
    QTest::newRow("0") << '0' << "Equal_But" << 1;
    QTest::newRow("-") << '-' << "Lower_But" << 0;
}

void TestAssessment::keysAnswer()
{
    QFETCH(char, ch);
    QFETCH(QString, button);
    QFETCH(int, cell);
    Group group(3);
    MessageRecorder messages;
    whenShown<TTest_Form>([&](TTest_Form* form) {
        auto* pressed = child<QPushButton>(form, button.toLatin1().constData());
        // While the key is down the answered button is shown pressed and has the focus; the answer is taken.
        QTest::keyPress(target(form), ch);
        QVERIFY(pressed->isDown());
        QCOMPARE(form->focusWidget(), pressed);
        QCOMPARE(form->pass()->answers(PairwisePass::Abilities)[1][0], cell);
        QCOMPARE(form->pass()->answers(PairwisePass::Abilities)[0][1], 2 - cell);
        QVERIFY(state(form).endsWith(QStringLiteral("Пара 2 из 6 | назад")));
        // A key held down answers once.
        QTest::sendKeyEvent(QTest::Press, target(form), Qt::Key_unknown, QString(QChar(ch)), Qt::NoModifier);
        QCOMPARE(form->pass()->pairNumber(), 3);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(ch)), true);
        QApplication::sendEvent(target(form), &repeat);
        QCOMPARE(form->pass()->pairNumber(), 3);
        QTest::keyRelease(target(form), ch);
        QVERIFY(!pressed->isDown());
        // A click answers the same way.
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(form->pass()->pairNumber(), 4);
        form->done(QDialog::Rejected);
    });
    group.run();
}

void TestAssessment::focusedButtonAnswersOnEnterAndSpace()
{
    Group group(3);
    MessageRecorder messages;
    whenShown<TTest_Form>([&](TTest_Form* form) {
        auto* equal = child<QPushButton>(form, "Equal_But");
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(target(form), Qt::Key_Tab);
        QCOMPARE(form->focusWidget(), equal);
        QTest::keyClick(equal, Qt::Key_Return);
        QCOMPARE(form->pass()->answers(PairwisePass::Abilities)[1][0], 1);
        // Held down, Enter answers once.
        QTest::keyPress(equal, Qt::Key_Return);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(equal, &repeat);
        QTest::keyRelease(equal, Qt::Key_Return);
        QCOMPARE(form->pass()->pairNumber(), 3);
        QTest::keyClick(equal, Qt::Key_Tab);
        QTest::keyClick(target(form), Qt::Key_Space);
        QCOMPARE(form->pass()->answers(PairwisePass::Abilities)[2][1], 0); // "Ниже" for (1, 2)
        QVERIFY(noticeShown(form));
        form->done(QDialog::Rejected);
    });
    group.run();
    QVERIFY(messages.shown.isEmpty());
}

void TestAssessment::noticeBetweenTheCriteria()
{
    Group group(3);
    MessageRecorder messages;
    whenShown<TTest_Form>([&](TTest_Form* form) {
        QVERIFY(QTest::qWaitForWindowActive(form));
        const QString lastOfFirst =
            QStringLiteral("Способности | Белова Анастасия Игоревна | Воронцов Илья Дмитриевич | "
                           "Пара 3 из 6 | назад");
        for (char ch : {'+', '0', '-'})
            key(form, ch);
        QVERIFY(noticeShown(form));
        QCOMPARE(child<QLabel>(form, "Notice_Label")->text(),
                 QStringLiteral("Первая часть закончена. Теперь сравните участников по моральным качествам."));
        QCOMPARE(form->focusWidget(), child<QPushButton>(form, "Continue_But"));
        QVERIFY(child<QPushButton>(form, "Continue_But")->isDefault());
        // The pair is hidden: an answer key gives no answer to it.
        const TAnswers morals = form->pass()->answers(PairwisePass::Morals);
        for (char ch : {'+', '0', '-', '='})
            key(form, ch);
        QVERIFY(noticeShown(form));
        QCOMPARE(form->pass()->answers(PairwisePass::Morals), morals);
        // Esc goes back to the last pair of the first part, as from the pair after the notice.
        escape(form);
        QVERIFY(!noticeShown(form));
        QCOMPARE(state(form), lastOfFirst);
        key(form, '-');
        QVERIFY(noticeShown(form));
        enter(form);
        QVERIFY(!noticeShown(form));
        QCOMPARE(state(form), QStringLiteral("Моральные качества | Константинопольский Александр Владиславович | "
                                             "Белова Анастасия Игоревна | Пара 4 из 6 | назад"));
        QCOMPARE(form->focusWidget(), child<QPushButton>(form, "Above_But"));
        // Back from the first pair of the second part skips the notice: it only announces the way forward.
        escape(form);
        QCOMPARE(state(form), lastOfFirst);
        QVERIFY(!noticeShown(form));
        form->done(QDialog::Rejected);
    });
    group.run();
    QVERIFY(messages.shown.isEmpty());
}

void TestAssessment::escapeStepsBackAcrossTheSwitch()
{
    Group group(3);
    MessageRecorder messages;
    whenShown<TTest_Form>([&](TTest_Form* form) {
        const QString first = state(form);
        key(form, '+');
        escape(form);
        QCOMPARE(state(form), first);
        QCOMPARE(form->focusWidget(), child<QPushButton>(form, "Above_But")); // Back lost it when disabled
        for (char ch : {'+', '0', '-'})
            key(form, ch);
        enter(form);
        QCOMPARE(state(form), QStringLiteral("Моральные качества | Константинопольский Александр Владиславович | "
                                             "Белова Анастасия Игоревна | Пара 4 из 6 | назад"));
        escape(form);
        QCOMPARE(state(form), QStringLiteral("Способности | Белова Анастасия Игоревна | Воронцов Илья Дмитриевич | "
                                             "Пара 3 из 6 | назад"));
        QCOMPARE(form->focusWidget(), child<QPushButton>(form, "Back_But"));
        click(form, "Back_But");
        QVERIFY(state(form).endsWith(QStringLiteral("Пара 2 из 6 | назад")));
        key(form, '0');
        key(form, '+');
        enter(form);
        QVERIFY(state(form).startsWith(QStringLiteral("Моральные качества")));
        QVERIFY(state(form).endsWith(QStringLiteral("Пара 4 из 6 | назад")));
        QCOMPARE(form->pass()->answers(PairwisePass::Abilities)[2][1], 2);
        form->done(QDialog::Rejected);
    });
    group.run();
    QVERIFY(messages.shown.isEmpty());
}

// What a screen reader is told: the focused button's description changes once for each new pair, naming the
// criterion and both members; where the focus moves to a button, the button itself carries the pair.
void TestAssessment::screenReaderHearsEachNewPairOnce()
{
    Group group(3);
    MessageRecorder messages;
    QStringList heard;
    ScreenReader::setObserverForTesting([&](QAccessibleEvent* event) {
        if (event->type() == QAccessible::DescriptionChanged)
            heard << event->accessibleInterface()->text(QAccessible::Description);
    });
    const auto restore = qScopeGuard([] { ScreenReader::setObserverForTesting({}); });
    QStringList expected;
    const auto shownPair = [](TTest_Form* form) {
        return QStringLiteral("%1: %2 или %3, %4")
            .arg(child<QLabel>(form, "TypeEstimate_Label")->text(), child<QLabel>(form, "FirstMen_StaticText")->text(),
                 child<QLabel>(form, "SecondMen_StaticText")->text(),
                 child<QLabel>(form, "Progress_Label")->text().toLower());
    };
    whenShown<TTest_Form>([&](TTest_Form* form) {
        auto* above = child<QPushButton>(form, "Above_But");
        QCOMPARE(form->focusWidget(), above);
        QCOMPARE(above->accessibleDescription(),
                 QStringLiteral("Способности: Константинопольский Александр Владиславович или Белова Анастасия "
                                "Игоревна, пара 1 из 6"));
        key(form, '+');
        expected << shownPair(form);
        key(form, '0');
        expected << shownPair(form);
        escape(form); // back a pair, the focus on Back
        expected << shownPair(form);
        QCOMPARE(form->focusWidget(), child<QPushButton>(form, "Back_But"));
        key(form, '0');
        expected << shownPair(form);
        key(form, '-'); // the notice: nothing about a pair
        QVERIFY(noticeShown(form));
        enter(form); // the focus moves to "Выше", which carries the first pair of the second part
        QCOMPARE(form->focusWidget(), above);
        QCOMPARE(above->accessibleDescription(), shownPair(form));
        QVERIFY(above->accessibleDescription().startsWith(QStringLiteral("Моральные качества: ")));
        QCOMPARE(heard.size(), expected.size());
        key(form, '-');
        expected << shownPair(form);
        form->done(QDialog::Rejected);
    });
    group.run();
    QCOMPARE(heard, expected);
    QVERIFY(expected.at(0).endsWith(QStringLiteral(", пара 2 из 6")));
    QCOMPARE(expected.at(2), expected.at(0));
}

void TestAssessment::fullPassWithTheKeysIsStored()
{
    Group group(3, 3);
    // An earlier pass of the same rater is replaced.
    group.folder.db().exec(QStringLiteral("insert into TEST values (%1, %2, %3, 9, 9)")
                               .arg(group.groupId)
                               .arg(group.raterId())
                               .arg(group.ids[0]));
    MessageRecorder messages;
    bool keysDead = false;
    whenShown<TTest_Form>([&](TTest_Form* form) {
        messages.onShow = [&](const Messages::Request& request) {
            if (request.text != QStringLiteral("Тестирование закончено"))
                return;
            // From the finish on the keys do nothing.
            const TAnswers before = form->pass()->answers(PairwisePass::Morals);
            for (char ch : {'+', '-', '0', '='})
                key(form, ch);
            escape(form);
            keysDead = form->pass()->answers(PairwisePass::Morals) == before && form->isVisible();
        };
        // Abilities: 0 above 1, 0 same as 2, 1 below 2; morals: 0 below 1, 0 below 2, 1 same as 2.
        for (char ch : {'+', '0', '-'})
            key(form, ch);
        enter(form);
        for (char ch : {'-', '-', '0'})
            key(form, ch);
    });
    group.run();
    QVERIFY(keysDead);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Тестирование закончено")});
    QCOMPARE(messages.shown.first().caption, QStringLiteral("Информация"));
    QCOMPARE(messages.shown.first().icon, Messages::Icon::Information);
    QCOMPARE(group.sheet(), (QStringList{QStringLiteral("%1:3/0").arg(group.ids[0]),
                                         QStringLiteral("%1:0/3").arg(group.ids[1]),
                                         QStringLiteral("%1:3/3").arg(group.ids[2])}));
}

void TestAssessment::answersStoredPairByPair()
{
    // Five members, ten pairs a criterion, no "Одинаковы": the abilities hold circular triads, the morals an order.
    const QByteArray abilities = "+-+-++--+-";
    const QByteArray morals = "++++++++++";
    Group group(5, 2);
    MessageRecorder messages;
    QVector<TAnswers> shown;
    whenShown<TTest_Form>([&](TTest_Form* form) {
        messages.onShow = [&](const Messages::Request&) {
            shown = {form->pass()->answers(PairwisePass::Abilities), form->pass()->answers(PairwisePass::Morals)};
        };
        for (char ch : abilities)
            key(form, ch);
        enter(form);
        for (char ch : morals)
            key(form, ch);
    });
    group.run();
    QCOMPARE(shown.size(), 2);

    // Every pair once per criterion, in the order of the pass, the member shown first first, the answer as pressed.
    QStringList expected;
    for (const int criterion : {PairwisePass::Abilities, PairwisePass::Morals}) {
        const QByteArray& keys = criterion == PairwisePass::Abilities ? abilities : morals;
        int k = 0;
        for (int i = 0; i < 5; ++i) {
            for (int j = i + 1; j < 5; ++j) {
                expected.append(QStringLiteral("%1:%2-%3=%4")
                                    .arg(criterion)
                                    .arg(group.ids[i])
                                    .arg(group.ids[j])
                                    .arg(keys[k++] == '+' ? PairwisePass::Above : PairwisePass::Lower));
            }
        }
    }
    QCOMPARE(pairRows(group.folder.db(), group.groupId, group.raterId()), expected);

    // The circular triads counted over the stored answers are those of the pass.
    for (const int criterion : {PairwisePass::Abilities, PairwisePass::Morals}) {
        QMap<std::pair<qint32, qint32>, bool> above; // (a, b) → a above b
        Statement select(group.folder.db(),
                         QStringLiteral("select ID_First, ID_Second, Answer from PAIRS where ID_Group = :g and"
                                        " ID_Test = :t and Criterion = :c"));
        select.bindAll({{QStringLiteral("g"), group.groupId},
                        {QStringLiteral("t"), group.raterId()},
                        {QStringLiteral("c"), criterion}});
        while (select.step()) {
            const qint32 first = qint32(select.value(0).toLongLong());
            const qint32 second = qint32(select.value(1).toLongLong());
            const bool firstAbove = select.value(2).toInt() == PairwisePass::Above;
            above[{first, second}] = firstAbove;
            above[{second, first}] = !firstAbove;
        }
        int cycles = 0;
        const QVector<qint32>& m = group.ids;
        for (int a = 0; a < 5; ++a) {
            for (int b = a + 1; b < 5; ++b) {
                for (int c = b + 1; c < 5; ++c) {
                    const bool ab = above.value({m[a], m[b]}), bc = above.value({m[b], m[c]}),
                               ca = above.value({m[c], m[a]});
                    if (ab == bc && bc == ca) // a > b > c > a or the reverse
                        ++cycles;
                }
            }
        }
        const double d = Consistency::assess(shown[criterion - 1]).d;
        QCOMPARE(double(cycles), d);
        QVERIFY(criterion == PairwisePass::Morals ? cycles == 0 : cycles > 0);
    }
}

void TestAssessment::closingEarly()
{
    Group group(3);
    group.folder.db().exec(QStringLiteral("insert into TEST values (%1, %2, %3, 4, 4)")
                               .arg(group.groupId)
                               .arg(group.raterId())
                               .arg(group.ids[1]));
    const QStringList before = group.sheet();
    MessageRecorder messages;
    messages.answers << QMessageBox::No << QMessageBox::Yes;
    whenShown<TTest_Form>([&](TTest_Form* form) {
        for (char ch : {'+', '+', '+'})
            key(form, ch);
        enter(form);
        key(form, '0');
        const QString shown = state(form);
        QWidget* focus = form->focusWidget();
        QVERIFY(!form->close()); // the close box, answered No: the pass goes on where it was
        QVERIFY(form->isVisible());
        QCOMPARE(state(form), shown);
        QCOMPARE(form->focusWidget(), focus);
        key(form, '-');
        QVERIFY(state(form).endsWith(QStringLiteral("Пара 6 из 6 | назад")));
        form->close(); // answered Yes
    });
    group.run();
    QCOMPARE(messages.texts(), (QStringList{Closing, Closing}));
    QCOMPARE(messages.shown.first().caption, QStringLiteral("Подтверждение окончания тестирования"));
    QCOMPARE(messages.shown.first().icon, Messages::Icon::Question);
    QCOMPARE(messages.shown.first().defaultButton, QMessageBox::No); // Enter alone does not throw the pass away
    QCOMPARE(group.sheet(), before);
}

void TestAssessment::failedStoreCanBeRetried_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("retried after the fault is gone") << true;
    QTest::newRow("given up") << false;
}

void TestAssessment::failedStoreCanBeRetried()
{
    QFETCH(bool, retry);
    Group group(2);
    Database& db = group.folder.db();
    db.exec(QStringLiteral("create temp trigger refuse before insert on TestDb.TEST begin "
                           "select raise(abort, 'disk I/O error'); end"));
    MessageRecorder messages;
    messages.onShow = [&](const Messages::Request& request) {
        if (request.caption == QStringLiteral("Сохранение результатов") && retry)
            db.exec(QStringLiteral("drop trigger refuse"));
    };
    messages.answers << QMessageBox::Ok << QMessageBox::Ok << (retry ? QMessageBox::Yes : QMessageBox::No);
    whenShown<TTest_Form>([&](TTest_Form* form) {
        key(form, '+');
        enter(form);
        key(form, '-');
    });
    group.run();
    // Finished, the store's error, the offer to try again.
    QCOMPARE(messages.shown.size(), 3);
    QVERIFY(messages.shown[1].text.endsWith(QStringLiteral("\n\ndisk I/O error")));
    QCOMPARE(messages.shown[2].text, QStringLiteral("Результаты тестирования не сохранены. Повторить сохранение?"));
    const QStringList stored{QStringLiteral("%1:2/0").arg(group.ids[0]), QStringLiteral("%1:0/2").arg(group.ids[1])};
    QCOMPARE(group.sheet(), retry ? stored : QStringList());
}

void TestAssessment::groupOfOneStartsNothing()
{
    Group group(1);
    MessageRecorder messages;
    group.run();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().caption, QStringLiteral("Информация"));
    QVERIFY(messages.shown.first().text.contains(QStringLiteral("не меньше двух")));
    QCOMPARE(group.sheet(), QStringList());
}

// The pass window covers the screen: a desktop's screen, on which the pair has room to grow.
KOLTRA_TEST_MAIN_ON_SCREEN(TestAssessment, 1920, 1080)
#include "tst_assessment.moc"
