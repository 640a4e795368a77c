// The survey window: codes and live states of the members, the "повторно" tick, the slips as PDF, the end of the
// survey and closing while passes run; the QR codes and the slips' pages.

#include "network/NetSurvey_Frm.h"
#include "network/QrCode.h"
#include "network/SurveyCards.h"
#include "network/SurveyMembersModel.h"
#include "people/PeopleRecords.h"
#include "assessment/ScoreRecords.h"
#include "support/ScoreSheet.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfWriter>
#include <QTableView>

using namespace TestSupport;

namespace {

// One request from a phone on the loopback; the status, 0 when nothing answered.
int post(quint16 port, const QString& route, const QJsonObject& body, QJsonObject* reply = nullptr)
{
    // Each call makes its own manager and spins the event loop in short waits until the reply
    // finishes or ten seconds pass, so the survey server, which runs in this same thread, can
    // answer meanwhile.
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/%2").arg(port).arg(route)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Declared after the manager, so the reply is deleted before its manager when the function
    // returns.
    std::unique_ptr<QNetworkReply> answer(nam.post(request, QJsonDocument(body).toJson()));
    QDeadlineTimer deadline(10000);
    while (!answer->isFinished() && !deadline.hasExpired())
        QTest::qWait(2);
    // The body is parsed only when the caller asks for it; a body that is not JSON gives an empty
    // object.
    if (reply)
        *reply = QJsonDocument::fromJson(answer->readAll()).object();
    // A reply that never got an HTTP status has an invalid attribute, and toInt turns that into 0.
    return answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Sends one member's answer for one pair to the answer route and returns the status; the member is
// named by the key the survey gave him.
int answer(quint16 port, const QString& key, int pair, int value)
{
    return post(port, QStringLiteral("answer"),
                {{QStringLiteral("key"), key}, {QStringLiteral("pair"), pair}, {QStringLiteral("answer"), value}});
}

// Reads a cell's display text from the members table, so the checks see what the window shows.
QString cell(TNetSurvey_Form* form, int row, int column)
{
    return child<QTableView>(form, "Members_View")->model()->index(row, column).data().toString();
}

} // namespace

class TestNetworkForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void windowOfTheSelectedGroup();
    void closingAsksWhilePassesRun();
    void tooSmallGroupIsRefused();
    void qrCodes();
    void slipsTenAPage();

private:
    void makeGroup(int members);
    std::unique_ptr<ProgramFolder> m_folder;
    QVector<qint32> m_ids;
};

void TestNetworkForm::init()
{
    m_folder.reset(); // its data module first, so the new one stays the program's
    m_folder = std::make_unique<ProgramFolder>();
    // Each test gets a fresh folder, so the instruction file from the sources is copied into it
    // again.
    QFile::copy(QStringLiteral(KOLTRA_SOURCE_DIR "/resources/Instruct.rtf"),
                QDir(m_folder->path()).filePath(QStringLiteral("Instruct.rtf")));
    // Binds the survey to the loopback, so that post can reach it at 127.0.0.1.
    setNetSurveyAddressForTesting(QHostAddress::LocalHost);
}

// Members "Член 1" … in the main window's lists: the last is not a participant, the second has a sheet.
void TestNetworkForm::makeGroup(int members)
{
    Database& db = m_folder->db();
    db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
    const qint32 group = PeopleRecords::addGroup(db, 1, QStringLiteral("7 «Б»"), QDate(), QString());
    m_ids.clear();
    for (int k = 0; k < members; ++k)
        m_ids.append(PeopleRecords::addMember(
            db, group, {k + 1, QStringLiteral("Член %1").arg(k + 1), k < members - 1, false, QString()}));
    // Only groups of more than two get the existing sheet, which is stored for member 2 and holds
    // one entry about member 1.
    if (members > 2)
        ScoreRecords::replaceSheet(db, group, m_ids[1], {{m_ids[0], 2, 2}});
    TMain_DataModule& dm = m_folder->dm();
    // The data module is pointed at base 1 and its group and member queries are opened, so the
    // survey form finds the group just made.
    dm.CurrentDB_ID = 1;
    dm.openGroupQuery({});
    dm.openMenQuery({});
}

void TestNetworkForm::windowOfTheSelectedGroup()
{
    makeGroup(4);
    // A row other than the first is selected, so that the check near the end can show that storing
    // a finished pass leaves the main list's current row in place.
    m_folder->dm().Men_Query.setRecNo(3);
    MessageRecorder messages;
    // The recorder gives this answer to the one confirmation that the Finish button raises.
    messages.answers.enqueue(QMessageBox::Yes); // end the survey with a pass unfinished
    QTemporaryDir out;
    whenShown<TNetSurvey_Form>([&](TNetSurvey_Form* form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Опрос по сети - 7 «Б»"));
        NetSurvey& survey = form->survey();
        const quint16 port = survey.port();
        QVERIFY(child<QLabel>(form, "Address_Label")->text().endsWith(QStringLiteral(":%1/").arg(port)));
        QVERIFY(!child<QLabel>(form, "Qr_Label")->pixmap().isNull());
        // Row 0 shows the member's short code in its printable form.
        QCOMPARE(cell(form, 0, SurveyMembersModel::Code), SurveyCodes::printable(survey.participant(m_ids[0])->shortCode));
        QCOMPARE(cell(form, 0, SurveyMembersModel::State), QStringLiteral("не начат"));
        QCOMPARE(cell(form, 1, SurveyMembersModel::State), QStringLiteral("оценки уже есть"));
        QCOMPARE(cell(form, 1, SurveyMembersModel::Code), QString());
        QCOMPARE(cell(form, 3, SurveyMembersModel::State), QStringLiteral("не участник"));

        // "повторно" gives the member with a sheet his code.
        QAbstractItemModel* model = child<QTableView>(form, "Members_View")->model();
        // Ticking the box on row 1 is accepted and gives member 2 a code and the state of a fresh
        // pass; the same tick on row 3 is refused, because member 4 does not take part.
        QVERIFY(model->setData(model->index(1, SurveyMembersModel::Repeat), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(cell(form, 1, SurveyMembersModel::State), QStringLiteral("не начат"));
        QVERIFY(!model->setData(model->index(3, SurveyMembersModel::Repeat), Qt::Checked, Qt::CheckStateRole));
        // Three slips: members 1 and 3, plus member 2 after the tick; the non-participant gets
        // none.
        QCOMPARE(form->cards().size(), 3);
        const QString pdf = out.filePath(QStringLiteral("cards.pdf"));
        QVERIFY(form->saveCards(pdf));
        // The window is grabbed and the PDF copied only when the variable names a folder.
        if (const QString shots = qEnvironmentVariable("KOLTRA_SCREENSHOTS"); !shots.isEmpty()) {
            form->grab().save(QDir(shots).filePath(QStringLiteral("survey-window.png")));
            QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("cards.pdf")));
        }
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The first five bytes of a PDF file are its signature.
        QVERIFY(written.read(5) == "%PDF-");

        // A phone's answers show at once; a finished pass is stored and the main list keeps its row.
        const QString first = survey.participant(m_ids[0])->token;
        // After pair 1 the state shows the next pair, 2 of 12; answering pairs 2 to 12 then
        // finishes the pass.
        QCOMPARE(answer(port, first, 1, 2), 200);
        QCOMPARE(cell(form, 0, SurveyMembersModel::State), QStringLiteral("идёт: пара 2 из 12"));
        for (int pair = 2; pair <= 12; ++pair)
            QCOMPARE(answer(port, first, pair, 1), 200);
        QCOMPARE(cell(form, 0, SurveyMembersModel::State), QStringLiteral("завершён"));
        // The finished pass is looked up under the ID of the current group.
        QCOMPARE(TestSupport::scoreSheet(m_folder->db(), m_folder->dm().Group_Query.asInteger(QStringLiteral("Group_ID")), m_ids[0]).size(), 4);
        QCOMPARE(m_folder->dm().Men_Query.recNo(), 3);

        // The third member is half way when the survey ends: he is named, nothing of his is stored.
        const QString third = survey.participant(m_ids[2])->token;
        // The third member answers only pair 1, so his pass is unfinished when Finish is clicked.
        QCOMPARE(answer(port, third, 1, 0), 200);
        click(form, "Finish_But");
        // One confirmation names the unfinished member, and the queued Yes ends the survey.
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.shown[0].text.contains(QStringLiteral("Член 3")));
        QVERIFY(!survey.isRunning());
        // Once the survey stops, nothing answers on the port, so post reports 0.
        QCOMPARE(post(port, QStringLiteral("state"), {{QStringLiteral("key"), third}}), 0);
        QVERIFY(child<QLabel>(form, "Status_Label")->text().contains(QStringLiteral("Член 3")));
        // The first member's finished state stays in the table after the survey ends.
        QCOMPARE(cell(form, 0, SurveyMembersModel::State), QStringLiteral("завершён"));
        form->close();
    });
    // The handler above has already closed the window, and the call returns true.
    QVERIFY(ExecuteNetSurvey_Form(nullptr));
    // No TEST row carries the third member's ID, so nothing of his half-finished pass was kept.
    QCOMPARE(m_folder->db().scalar(QStringLiteral("select count(*) from TEST where ID_Test = :t"),
                                   {{QStringLiteral("t"), m_ids[2]}}).toInt(),
             0);
}

void TestNetworkForm::closingAsksWhilePassesRun()
{
    makeGroup(3);
    MessageRecorder messages;
    // The first No refuses the close and keeps the window open; the second Yes lets Escape end the
    // survey.
    messages.answers.enqueue(QMessageBox::No);
    messages.answers.enqueue(QMessageBox::Yes);
    whenShown<TNetSurvey_Form>([&](TNetSurvey_Form* form) {
        NetSurvey& survey = form->survey();
        // One answer leaves a pass running, and that running pass is what makes closing ask first.
        QCOMPARE(answer(survey.port(), survey.participant(m_ids[0])->token, 1, 2), 200);
        form->close();
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(form->isVisible());
        QVERIFY(survey.isRunning());
        // Escape asks again, and the queued Yes stops the survey.
        QTest::keyClick(form, Qt::Key_Escape);
        QCOMPARE(messages.shown.size(), 2);
        QVERIFY(!survey.isRunning());
    });
    QVERIFY(ExecuteNetSurvey_Form(nullptr));
}

void TestNetworkForm::tooSmallGroupIsRefused()
{
    // With a single member the form is refused before it opens: the call returns false and one
    // message says that at least two members are needed.
    makeGroup(1);
    MessageRecorder messages;
    QVERIFY(!ExecuteNetSurvey_Form(nullptr));
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.shown[0].text.contains(QStringLiteral("не меньше двух")));
}

void TestNetworkForm::qrCodes()
{
    // A link with an address, a port and a 27-character fragment.
    const QString link = QStringLiteral("http://192.168.100.200:8080/#") + QString(27, QLatin1Char('A'));
    const QVector<QVector<bool>> modules = QrCode::modules(link);
    // A QR symbol of version v is 17 + 4v modules on a side, so the size is 21 or more, in steps
    // of 4.
    QVERIFY(modules.size() >= 21 && (modules.size() - 21) % 4 == 0);
    // The three finder patterns: a dark 7 × 7 ring in three corners.
    const int n = int(modules.size());
    // Top left, top right and bottom left; the bottom right corner has no finder.
    for (const QPoint corner : {QPoint(0, 0), QPoint(n - 7, 0), QPoint(0, n - 7)}) {
        for (int k = 0; k < 7; ++k) {
            QVERIFY(modules[corner.y()][corner.x() + k] && modules[corner.y() + 6][corner.x() + k]);
            QVERIFY(modules[corner.y() + k][corner.x()] && modules[corner.y() + k][corner.x() + 6]);
        }
        // The ring is one module wide, so the module inside it at (1, 1) is light.
        QVERIFY(!modules[corner.y() + 1][corner.x() + 1]);
    }
    const QImage picture = QrCode::image(link, 3);
    // Three pixels per module and a quiet zone of four modules on each side: a 25-module code
    // gives (25 + 8) × 3 = 99 pixels.
    QCOMPARE(picture.width(), (n + 8) * 3);
    QCOMPARE(picture.pixelColor(1, 1), QColor(Qt::white)); // the quiet zone
    // Pixel (13, 13) lies past the 12-pixel quiet zone, inside module (0, 0), the dark corner of
    // the top-left finder.
    QCOMPARE(picture.pixelColor(4 * 3 + 1, 4 * 3 + 1), QColor(Qt::black));
}

void TestNetworkForm::slipsTenAPage()
{
    QTemporaryDir dir;
    // Ten slips to a page: 1 and 10 fit on one page, 11 take two and 30 take three; paint returns
    // the page count.
    for (const auto& [count, pages] : {std::pair{1, 1}, {10, 1}, {11, 2}, {30, 3}}) {
        // The slips are identical and carry a long name; only their number changes from row to
        // row.
        QVector<SurveyCard> cards(count, {QStringLiteral("Константинопольская Александра"),
                                          QStringLiteral("http://192.168.1.20:8080/"), QStringLiteral("ABCD-EFGH"),
                                          QStringLiteral("http://192.168.1.20:8080/#token")});
        QPdfWriter writer(dir.filePath(QStringLiteral("%1.pdf").arg(count)));
        QCOMPARE(SurveyCards::paint(writer, cards), pages);
        // After painting, the writer's page size is A4.
        QCOMPARE(writer.pageLayout().pageSize().id(), QPageSize::A4);
    }
}

QTEST_MAIN(TestNetworkForm)
#include "tst_networkform.moc"
