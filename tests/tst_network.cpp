// The network survey driven by real HTTP clients on the loopback: whole passes land in TEST and PAIRS as the desktop
// pass of the same answers would, answers survive new connections, a failed store waits for a retry, codes go only to
// those who rate, and hostile requests change nothing.

#include "data/Settings.h"
#include "assessment/PairwisePass.h"
#include "assessment/ScoreRecords.h"
#include "network/NetSurvey.h"
#include "support/ScoreSheet.h"
#include "support/SurveyGroup.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>
#include <random>

using TestSupport::SurveyGroup;

namespace {

// What a test reads from one reply; each field stays at its default (status 0, empty body, empty
// object, empty header) when the reply carries no such part.
struct Response
{
    // The HTTP status code; 0 when no status arrived, since an absent attribute converts to 0.
    int status = 0;
    QByteArray body;
    // The body parsed as a JSON object; empty when the body is not a JSON object, so error replies
    // are checked by status alone.
    QJsonObject json;
    QByteArray contentType;
    // The Content-Security-Policy header as sent, which pageAndItsFiles checks for "default-src
    // 'none'".
    QByteArray securityPolicy;
};

// A phone: its own connection pool, so a new Phone is a new connection.
class Phone
{
public:
    // Paths are appended directly to the base, so each path passed to get starts with "/".
    explicit Phone(quint16 port) : m_base(QStringLiteral("http://127.0.0.1:%1").arg(port)) {}

    Response get(const QString& path) { return wait(m_nam.get(QNetworkRequest(QUrl(m_base + path)))); }
    // Every route is posted under /api/ as compact JSON with the JSON content type;
    // hostileRequestsChangeNothing expects other content types to be refused with 400.
    Response post(const QString& route, const QJsonObject& body)
    {
        QNetworkRequest request(QUrl(m_base + QStringLiteral("/api/") + route));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return wait(m_nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }
    // Asks where the pass behind the key stands; the reply names the current pair, which play then
    // uses for the next move.
    Response state(const QString& key) { return post(QStringLiteral("state"), {{QStringLiteral("key"), key}}); }
    // The server takes an answer only for the pair it currently shows; any other pair is refused
    // with 409, as the hostile cases and the resume test expect.
    Response answer(const QString& key, int pair, int value)
    {
        return post(QStringLiteral("answer"),
                    {{QStringLiteral("key"), key}, {QStringLiteral("pair"), pair}, {QStringLiteral("answer"), value}});
    }
    // Steps back from the given pair, which must be the current one; at pair 1 there is nothing to
    // go back to.
    Response back(const QString& key, int pair)
    {
        return post(QStringLiteral("back"), {{QStringLiteral("key"), key}, {QStringLiteral("pair"), pair}});
    }

private:
    // Blocks on the event loop in 2 ms steps until the reply finishes or 10 s pass; the unique_ptr
    // deletes the reply on every return path.
    static Response wait(QNetworkReply* reply)
    {
        std::unique_ptr<QNetworkReply> owner(reply);
        QDeadlineTimer deadline(10000);
        while (!reply->isFinished() && !deadline.hasExpired())
            QTest::qWait(2);
        Response response;
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.body = reply->readAll();
        // fromJson yields a null document for non-JSON text, and its object() is then empty.
        response.json = QJsonDocument::fromJson(response.body).object();
        // rawHeader returns an empty array when the header is absent.
        response.contentType = reply->rawHeader("Content-Type");
        response.securityPolicy = reply->rawHeader("Content-Security-Policy");
        return response;
    }

    QString m_base;
    // Each Phone has its own manager, so its connections are never shared with another Phone, and
    // a new Phone opens a new connection.
    QNetworkAccessManager m_nam;
};

// Bytes as they are written, for requests no well-behaved client would send. Returns the status, 0 when the
// connection was closed without one.
int rawStatus(quint16 port, const QByteArray& request)
{
    // Sends bytes as they stand, so malformed heads, wrong lengths and non-HTTP text reach the
    // server unchanged.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(request);
    QByteArray received;
    QDeadlineTimer deadline(10000);
    // Reads until the whole head and the declared body have arrived, the server closes the
    // connection, or 10 s pass.
    while (!deadline.hasExpired()) {
        QTest::qWait(2);
        received += socket.readAll();
        // headEnd is where the blank line that ends the head begins; the body starts 4 bytes
        // later.
        const int headEnd = received.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            // Lowercased so the header name matches whatever case the server writes it in.
            const QByteArray head = received.left(headEnd).toLower();
            const int at = head.indexOf("content-length:");
            // 15 is the length of "content-length:"; the value runs to the next CR. For
            // "content-length: 42\r" mid gives " 42", and trimmed that is 42. With no header the
            // body counts as empty.
            const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r", at) - at - 15).trimmed().toLongLong();
            // Bytes after the blank line; once they reach the declared length the reply is
            // complete.
            if (received.size() - headEnd - 4 >= length)
                break;
        }
        // A closed connection ends the wait at once; this is how the "not http" case yields 0.
        if (socket.state() == QAbstractSocket::UnconnectedState)
            break;
    }
    // In "HTTP/1.1 413 ..." the code fills positions 9 to 11, so mid(9, 3) gives "413"; anything
    // that is not an HTTP status line gives 0.
    return received.startsWith("HTTP/1.") ? received.mid(9, 3).toInt() : 0;
}

// With "{LEN}" for the body's length, to be put in once the placeholders of the body are.
QByteArray postBytes(const QByteArray& path, const QByteArray& body, const QByteArray& type = "application/json")
{
    // {LEN} stays in the head until the caller has substituted the body's placeholders, because
    // those substitutions change the body's length.
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
           "\r\nContent-Length: {LEN}\r\n\r\n" + body;
}

// The rater's sheet and answers as the desktop pass stores them: the same answers on PairwisePass, stored with the
// same function.
QStringList desktopPass(int n, int rater, const QVector<int>& moves)
{
    // A separate group of the same size, so the desktop result is stored apart from the survey's
    // own database.
    SurveyGroup desk(n);
    // Row 0 holds the member ids as text and row 1 their names, in the order loadMembers gives
    // them.
    TMen men(2);
    for (const SurveyMember& member : NetSurvey::loadMembers(desk.db, desk.groupId)) {
        men[0].append(QString::number(member.menId));
        men[1].append(member.fio);
    }
    PairwisePass pass(men);
    for (int move : moves) {
        // A negative move is a step back; every other move is an answer value.
        if (move < 0)
            pass.back();
        else
            pass.answer(move);
    }
    // Stops the run rather than compare against the sheet of a pass that never finished.
    if (!pass.finished())
        qFatal("the moves do not finish the pass");
    ScoreRecords::replaceSheet(desk.db, desk.groupId, desk.ids[rater], pass.scores(), pass.pairAnswers());
    return TestSupport::storedPass(desk.db, desk.groupId, desk.ids[rater]);
}

// Answers and a few steps back (−1) that finish a pass of n members, the same for a given seed.
QVector<int> movesFor(int n, unsigned seed)
{
    // mt19937's output is fixed by the C++ standard, so a seed gives the same moves on every
    // platform and run.
    std::mt19937 random(seed);
    TMen men(2);
    // Only the number of members matters to the order of pairs, so ids alone stand in for any
    // group of n.
    for (int k = 0; k < n; ++k) {
        men[0].append(QString::number(k + 1));
        men[1].append(QString());
    }
    PairwisePass pass(men);
    QVector<int> moves;
    while (!pass.finished()) {
        // When a step back is possible, one draw in five turns back; otherwise a second draw picks
        // an answer from 0 to 2. The draws taken depend on canGoBack, and this stays deterministic
        // because the pass is replayed in step.
        const int move = pass.canGoBack() && random() % 5 == 0 ? -1 : int(random() % 3);
        moves.append(move);
        // Applying each move keeps finished and canGoBack in step with the list being built.
        move < 0 ? void(pass.back()) : void(pass.answer(move));
    }
    return moves;
}

// Plays the moves through the phone, each for the pair the last reply named; returns the last reply.
Response play(Phone& phone, const QString& key, const QVector<int>& moves, int from = 0, int to = -1)
{
    // Starts with a state request to learn the current pair; to < 0 means play to the end, and
    // from/to let a test play part of the moves now and the rest later.
    Response last = phone.state(key);
    for (int k = from; k < (to < 0 ? moves.size() : to); ++k) {
        // Once the pass is stored the reply may name no pair; toInt then gives 0.
        const int pair = last.json.value(QStringLiteral("pair")).toInt();
        last = moves[k] < 0 ? phone.back(key, pair) : phone.answer(key, pair, moves[k]);
        // Stops at the first refused move and returns that reply, so callers can check its status.
        if (last.status != 200)
            return last;
    }
    return last;
}

} // namespace

class TestNetwork : public QObject
{
    Q_OBJECT
private slots:
    void codesGoToRatersOnly();
    void portFromSettingsAndNextFreeWhenBusy();
    void pageAndItsFiles();
    void fullPassLandsAsTheDesktopPass();
    void twoMembersAtOnce();
    void resumeOnANewConnectionWithTheShortCode();
    void failedStoreKeepsTheAnswersForARetry();
    void wrongCodesAreRateLimited();
    void hostileRequestsChangeNothing_data();
    void hostileRequestsChangeNothing();
    void endedSurveyStopsListening();
};

void TestNetwork::codesGoToRatersOnly()
{
    // Four members, of whom only the first three take part.
    SurveyGroup group(4, 1); // the fourth is not a participant
    // Giving the second member a sheet means he has already rated, so he gets no code until a
    // repeat is allowed.
    ScoreRecords::replaceSheet(group.db, group.groupId, group.ids[1], {{group.ids[0], 1, 1}});
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId), QString());
    QVERIFY(survey.canSurvey());
    const auto codeOf = [&](int k) { return survey.participant(group.ids[k])->token; };
    QVERIFY(!codeOf(0).isEmpty());
    QVERIFY(codeOf(1).isEmpty()); // has a sheet
    QVERIFY(codeOf(3).isEmpty()); // not a participant
    QCOMPARE(survey.stateText(group.ids[0]), QStringLiteral("не начат"));

    // A repeat gives a code to a member with a sheet; for a non-participant it has no effect.
    survey.setRepeat(group.ids[1], true);
    QVERIFY(!codeOf(1).isEmpty());
    survey.setRepeat(group.ids[3], true);
    QVERIFY(codeOf(3).isEmpty());
    QSet<QString> seen;
    for (int k : {0, 1, 2}) {
        const NetSurvey::Participant* person = survey.participant(group.ids[k]);
        QVERIFY(SurveyCodes::isToken(person->token));
        // A short code printed and lowercased normalizes back to the stored form, so typing is
        // case-insensitive.
        QCOMPARE(SurveyCodes::normalized(SurveyCodes::printable(person->shortCode).toLower()), person->shortCode);
        seen << person->token << person->shortCode;
    }
    // Three tokens plus three short codes, and all six must be distinct.
    QCOMPARE(seen.size(), 6);
    // Withdrawing the repeat takes the code away again.
    survey.setRepeat(group.ids[1], false);
    QVERIFY(codeOf(1).isEmpty());
    // Each typed string must normalize to empty, which counts as no valid code.
    for (const char* typed : {"0OIl1234", "ABCD-EFG", "ABCDEFGHJ", "АБВГДЕЖЗ"})
        QVERIFY2(SurveyCodes::normalized(QString::fromUtf8(typed)).isEmpty(), typed);

    // With a single member there is no one to compare, so there is no survey, no code and no
    // server.
    SurveyGroup alone(1);
    NetSurvey single(alone.db, alone.groupId, NetSurvey::loadMembers(alone.db, alone.groupId), QString());
    QVERIFY(!single.canSurvey());
    QVERIFY(single.participant(alone.ids[0])->token.isEmpty());
    QVERIFY(!single.start(QHostAddress::LocalHost, 0));
}

void TestNetwork::portFromSettingsAndNextFreeWhenBusy()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Koltra.ini"));
    // Points the settings at a file in the temporary folder that does not exist yet.
    Settings::setFilePathForTesting(ini);
    // With no file the default 8080 is used, and a Port of 0 gives the same default.
    QCOMPARE(NetSurvey::configuredPort(), quint16(8080));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Interface]\r\nSplitter=3\r\n[Network]\r\nPort=0\r\n");
    file.close();
    QCOMPARE(NetSurvey::configuredPort(), quint16(8080));

    QTcpServer busy;
    QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A port already held by another listener is still returned as configured; configuredPort does
    // not probe whether it is free.
    file.write("[Network]\r\nPort=" + QByteArray::number(busy.serverPort()) + "\r\n");
    file.close();
    QCOMPARE(NetSurvey::configuredPort(), busy.serverPort());
    // Restores the default settings path for later tests.
    Settings::setFilePathForTesting(QString());

    SurveyGroup group(2);
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId), QString());
    // Start succeeds by moving to a higher port, fewer than PortTries away from the busy one.
    QVERIFY(survey.start(QHostAddress::LocalHost, busy.serverPort()));
    QVERIFY(survey.port() > busy.serverPort());
    QVERIFY(survey.port() < busy.serverPort() + NetSurvey::PortTries);
    QCOMPARE(Phone(survey.port()).get(QStringLiteral("/")).status, 200);
}

void TestNetwork::pageAndItsFiles()
{
    SurveyGroup group(2);
    // The instruction document comes with its own style block, which is expected back scoped to
    // the instruction's box.
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId),
                     QStringLiteral("<html><head><style>\n.s0 { font-weight:700 }\n</style></head><body><p "
                                    "class=\"s0\">Сравните</p></body></html>"));
    QVERIFY(survey.start(QHostAddress::LocalHost, 0));
    Phone phone(survey.port());
    const Response page = phone.get(QStringLiteral("/"));
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    QVERIFY(page.securityPolicy.contains("default-src 'none'"));
    for (const char* text : {"Выше", "Одинаковы", "Ниже", "Назад", "по отношению к", "Продолжить",
                             "Первая часть закончена. Теперь сравните участников по моральным качествам.",
                             "Спасибо! Ваши ответы сохранены."})
        QVERIFY2(QString::fromUtf8(page.body).contains(QString::fromUtf8(text)), text);
    // The page and its files are served without any absolute link to another host.
    QVERIFY(!page.body.contains("http://") && !page.body.contains("https://"));
    for (const char* path : {"/survey.css", "/survey.js"}) {
        const Response file = phone.get(QString::fromLatin1(path));
        QCOMPARE(file.status, 200);
        QVERIFY2(!file.body.contains("http://") && !file.body.contains("https://") && !file.body.contains("@import"),
                 path);
    }
    // The instruction's looks apply inside its own box only.
    const QString key = survey.participant(group.ids[0])->token;
    const Response instruction = phone.post(QStringLiteral("instruction"), {{QStringLiteral("key"), key}});
    QCOMPARE(instruction.status, 200);
    // The selector gets "#instruction " prepended, so ".s0 { ... }" becomes "#instruction .s0 {
    // ... }" and cannot restyle the rest of the page.
    QCOMPARE(instruction.json.value(QStringLiteral("css")).toString(), QStringLiteral("#instruction .s0 { font-weight:700 }\n"));
    // Only the body's content comes back, without the html, head and body tags.
    QCOMPARE(instruction.json.value(QStringLiteral("html")).toString(), QStringLiteral("<p class=\"s0\">Сравните</p>"));
}

void TestNetwork::fullPassLandsAsTheDesktopPass()
{
    SurveyGroup group(4);
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId), QString());
    QSignalSpy stored(&survey, &NetSurvey::sheetStored);
    QVERIFY(survey.start(QHostAddress::LocalHost, 0));
    Phone phone(survey.port());
    const QString key = survey.participant(group.ids[2])->token;

    const Response first = phone.state(key);
    QCOMPARE(first.status, 200);
    QCOMPARE(first.json.value(QStringLiteral("started")).toBool(), false);
    QCOMPARE(first.json.value(QStringLiteral("pair")).toInt(), 1);
    // Four members give 4 × 3 = 12 ordered pairs; three give 6, as the hostile test's state text
    // shows.
    QCOMPARE(first.json.value(QStringLiteral("count")).toInt(), 12);
    QCOMPARE(first.json.value(QStringLiteral("caption")).toString(), QStringLiteral("Способности"));
    QCOMPARE(first.json.value(QStringLiteral("first")).toString(), QStringLiteral("Член 1"));
    QCOMPARE(first.json.value(QStringLiteral("second")).toString(), QStringLiteral("Член 2"));
    QCOMPARE(first.json.value(QStringLiteral("canBack")).toBool(), false);

    const QVector<int> moves = movesFor(4, 7);
    // The seed is chosen so the moves include a step back, which the remote pass must handle as
    // the desktop one does.
    QVERIFY(moves.contains(-1));
    // Half way: the desktop sees where he is.
    const Response middle = play(phone, key, moves, 0, moves.size() / 2);
    // Half way, the desktop state text names the same pair the phone was last shown.
    QCOMPARE(survey.stateText(group.ids[2]),
             QStringLiteral("идёт: пара %1 из 12").arg(middle.json.value(QStringLiteral("pair")).toInt()));
    const Response last = play(phone, key, moves, moves.size() / 2);
    QCOMPARE(last.status, 200);
    QCOMPARE(last.json.value(QStringLiteral("state")).toString(), QStringLiteral("stored"));
    QCOMPARE(stored.count(), 1);
    QCOMPARE(survey.stateText(group.ids[2]), QStringLiteral("завершён"));
    // The remote pass, stored through the survey, must equal the desktop pass of the same moves
    // stored through the same function.
    QCOMPARE(TestSupport::storedPass(group.db, group.groupId, group.ids[2]), desktopPass(4, 2, moves));
    // One finished pass of four members leaves four rows in the group.
    QCOMPARE(group.rowsOfGroup(), 4);
    // One pair row for each of the 12 pairs.
    QCOMPARE(TestSupport::pairRows(group.db, group.groupId, group.ids[2]).size(), 12);

    // The code is spent: a reload hears that the answers are stored, and nothing more can be changed.
    QCOMPARE(phone.state(key).status, 410);
    QCOMPARE(phone.answer(key, 12, 1).status, 410);
    QCOMPARE(phone.post(QStringLiteral("enter"), {{QStringLiteral("code"), survey.participant(group.ids[2])->shortCode}})
                 .status,
             404);
}

void TestNetwork::twoMembersAtOnce()
{
    SurveyGroup group(5);
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId), QString());
    QVERIFY(survey.start(QHostAddress::LocalHost, 0));
    Phone first(survey.port()), second(survey.port());
    const QString a = survey.participant(group.ids[0])->token, b = survey.participant(group.ids[4])->token;
    const QVector<int> movesA = movesFor(5, 1), movesB = movesFor(5, 2);
    Response lastA = first.state(a), lastB = second.state(b);
    // Interleaves one move from each member, so the two passes are held side by side on the
    // server.
    for (int k = 0; k < qMax(movesA.size(), movesB.size()); ++k) {
        if (k < movesA.size())
            lastA = play(first, a, movesA, k, k + 1);
        if (k < movesB.size())
            lastB = play(second, b, movesB, k, k + 1);
        QVERIFY(lastA.status == 200 && lastB.status == 200);
    }
    QCOMPARE(TestSupport::storedPass(group.db, group.groupId, group.ids[0]), desktopPass(5, 0, movesA));
    QCOMPARE(TestSupport::storedPass(group.db, group.groupId, group.ids[4]), desktopPass(5, 4, movesB));
    // Two finished passes of five members: 5 + 5 rows.
    QCOMPARE(group.rowsOfGroup(), 10);
}

void TestNetwork::resumeOnANewConnectionWithTheShortCode()
{
    SurveyGroup group(4);
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId), QString());
    QVERIFY(survey.start(QHostAddress::LocalHost, 0));
    const NetSurvey::Participant* member = survey.participant(group.ids[1]);
    const QVector<int> moves = movesFor(4, 3);
    QString key = member->token;
    Response before;
    {
        Phone phone(survey.port());
        // The first phone plays eight moves and is destroyed with its connections at the end of
        // the block.
        before = play(phone, key, moves, 0, 8);
        QCOMPARE(before.status, 200);
    }
    // Another device, the typed code in small letters with a blank: the same member at the same pair.
    Phone tablet(survey.port());
    // The printed code in lowercase with a blank where the hyphen was, as someone might type it.
    const QString typed = SurveyCodes::printable(member->shortCode).toLower().replace(QLatin1Char('-'), QLatin1Char(' '));
    const Response entered = tablet.post(QStringLiteral("enter"), {{QStringLiteral("code"), typed}});
    QCOMPARE(entered.status, 200);
    // Entering the short code gives back the member's long key, through which the pass resumes.
    QCOMPARE(entered.json.value(QStringLiteral("key")).toString(), key);
    const Response resumed = tablet.state(key);
    QCOMPARE(resumed.json, before.json);
    QCOMPARE(resumed.json.value(QStringLiteral("started")).toBool(), true);
    // An answer the first phone sent again after losing the reply changes nothing.
    const int pair = resumed.json.value(QStringLiteral("pair")).toInt();
    // Answering the pair before the current one is refused with 409, so a resent answer does not
    // advance the pass twice.
    QCOMPARE(tablet.answer(key, pair - 1, 2).status, 409);
    QCOMPARE(tablet.state(key).json, before.json);

    QCOMPARE(play(tablet, key, moves, 8).json.value(QStringLiteral("state")).toString(), QStringLiteral("stored"));
    QCOMPARE(TestSupport::storedPass(group.db, group.groupId, group.ids[1]), desktopPass(4, 1, moves));
}

void TestNetwork::failedStoreKeepsTheAnswersForARetry()
{
    SurveyGroup group(3);
    // The first member already has a sheet with a single row for himself; the repeat below lets
    // him rate again.
    ScoreRecords::replaceSheet(group.db, group.groupId, group.ids[0], {{group.ids[0], 4, 4}});
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId), QString());
    survey.setRepeat(group.ids[0], true);
    QSignalSpy failed(&survey, &NetSurvey::storeFailed);
    QVERIFY(survey.start(QHostAddress::LocalHost, 0));
    Phone phone(survey.port());
    const QString key = survey.participant(group.ids[0])->token;
    // Three members give 6 pairs; with no steps back, exactly six answers finish the pass, and the
    // first five leave the last one pending.
    const QVector<int> moves{2, 1, 0, 0, 1, 2};
    play(phone, key, moves, 0, 5);

    // Another program holds the score table while the last answer arrives.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QDir(group.folder()).filePath(QStringLiteral("Test.DAT")).toUtf8().constData(), &other),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    const Response last = play(phone, key, moves, 5);
    // The last answer is still accepted with 200; the failure shows in the state, and storeFailed
    // carries a non-empty message as its second argument.
    QCOMPARE(last.status, 200);
    QCOMPARE(last.json.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    QCOMPARE(survey.stateText(group.ids[0]), QStringLiteral("ошибка записи"));
    QCOMPARE(phone.state(key).json.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
    // The finished pass takes no further answers, though its answers are kept for the retry.
    QCOMPARE(phone.answer(key, 6, 1).status, 409);

    // A retry while the table is still held fails again; once it is free the phone's retry stores the pass.
    QVERIFY(!survey.retryStore(group.ids[0]));
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The failed stores left the old sheet exactly as it was.
    QCOMPARE(TestSupport::scoreSheet(group.db, group.groupId, group.ids[0]),
             QStringList{QStringLiteral("%1:4/4").arg(group.ids[0])});
    // With the lock released, the phone's retry route stores the kept answers.
    const Response retried = phone.post(QStringLiteral("retry"), {{QStringLiteral("key"), key}});
    QCOMPARE(retried.json.value(QStringLiteral("state")).toString(), QStringLiteral("stored"));
    QCOMPARE(TestSupport::storedPass(group.db, group.groupId, group.ids[0]), desktopPass(3, 0, moves));
}

void TestNetwork::wrongCodesAreRateLimited()
{
    SurveyGroup group(3);
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId), QString());
    qint64 now = 1000000;
    // The survey reads time through this lambda, so the test moves the clock by hand.
    survey.setClockForTesting([&now] { return now; });
    QVERIFY(survey.start(QHostAddress::LocalHost, 0));
    Phone phone(survey.port());
    const QString code = survey.participant(group.ids[0])->shortCode;
    const auto enter = [&](const QString& typed) {
        return phone.post(QStringLiteral("enter"), {{QStringLiteral("code"), typed}}).status;
    };
    // Each wrong try advances the clock by one second; after Limit of them even the right code is
    // refused.
    for (int k = 0; k < WrongTries::Limit; ++k) {
        // Guessed short codes and guessed links alike.
        const QString guess = k % 2 ? SurveyCodes::newShortCode() : SurveyCodes::newToken();
        QCOMPARE(enter(guess), 404);
        now += 1000;
    }
    QCOMPARE(enter(code), 429);
    // The limit also stops requests made with a valid token.
    QCOMPARE(phone.state(survey.participant(group.ids[0])->token).status, 429);
    // After this jump the oldest wrong tries fall out of the window; the test then expects one
    // right entry, one wrong entry, and the limit reached again.
    now += WrongTries::WindowMs - 10000; // the first wrong try is now a minute old
    QCOMPARE(enter(code), 200);
    QCOMPARE(enter(QStringLiteral("ZZZZ-ZZZZ")), 404);
    QCOMPARE(enter(code), 429);
}

void TestNetwork::hostileRequestsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // Placeholders in braces are replaced in the test body: {A}, {B} and {CODE_A} with the current
    // codes, {OLD} and {CODE_OLD} with those of a stopped survey, and {LEN} with the body length.
    const auto answer = [](const QByteArray& fields) { return postBytes("/api/answer", "{" + fields + "}"); };
    QTest::newRow("unknown path") << QByteArray("GET /admin HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
    QTest::newRow("traversal") << QByteArray("GET /../../DB/Test.DAT HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
    QTest::newRow("encoded traversal") << QByteArray("GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
    QTest::newRow("resource name") << QByteArray("GET /network/survey.js HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
    QTest::newRow("api by GET") << QByteArray("GET /api/state HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
    QTest::newRow("unknown api") << postBytes("/api/scores", "{\"key\":\"{A}\"}") << 404;
    QTest::newRow("page by POST") << postBytes("/", "{}") << 404;
    QTest::newRow("malformed json") << answer("\"key\":\"{A}\",\"pair\":3,") << 400;
    QTest::newRow("json array") << postBytes("/api/state", "[\"{A}\"]") << 400;
    QTest::newRow("not json type") << postBytes("/api/answer", "{\"key\":\"{A}\",\"pair\":3,\"answer\":1}", "text/plain")
                                   << 400;
    QTest::newRow("extra field") << answer("\"key\":\"{A}\",\"pair\":3,\"answer\":1,\"ID_Test\":5") << 400;
    QTest::newRow("missing field") << answer("\"key\":\"{A}\",\"pair\":3") << 400;
    QTest::newRow("answer 3") << answer("\"key\":\"{A}\",\"pair\":3,\"answer\":3") << 400;
    QTest::newRow("answer -1") << answer("\"key\":\"{A}\",\"pair\":3,\"answer\":-1") << 400;
    QTest::newRow("answer 1.5") << answer("\"key\":\"{A}\",\"pair\":3,\"answer\":1.5") << 400;
    QTest::newRow("answer as text") << answer("\"key\":\"{A}\",\"pair\":3,\"answer\":\"1\"") << 400;
    QTest::newRow("answer huge") << answer("\"key\":\"{A}\",\"pair\":3,\"answer\":1e300") << 400;
    QTest::newRow("key as number") << answer("\"key\":12345,\"pair\":3,\"answer\":1") << 400;
    // Member A stands at pair 3, so pairs 2, 4 and 0 are all refused with 409.
    QTest::newRow("earlier pair") << answer("\"key\":\"{A}\",\"pair\":2,\"answer\":1") << 409;
    QTest::newRow("later pair") << answer("\"key\":\"{A}\",\"pair\":4,\"answer\":1") << 409;
    QTest::newRow("pair 0") << answer("\"key\":\"{A}\",\"pair\":0,\"answer\":1") << 409;
    QTest::newRow("back from another pair") << postBytes("/api/back", "{\"key\":\"{A}\",\"pair\":2}") << 409;
    // B's key is valid, but B stands at pair 1, not pair 3.
    QTest::newRow("another member's code at his pair") << answer("\"key\":\"{B}\",\"pair\":3,\"answer\":1") << 409;
    QTest::newRow("back at B's first pair") << postBytes("/api/back", "{\"key\":\"{B}\",\"pair\":1}") << 409;
    QTest::newRow("unknown key") << answer("\"key\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAA\",\"pair\":3,\"answer\":1") << 404;
    QTest::newRow("short code where a key goes") << answer("\"key\":\"{CODE_A}\",\"pair\":3,\"answer\":1") << 404;
    QTest::newRow("ended survey's code") << answer("\"key\":\"{OLD}\",\"pair\":1,\"answer\":1") << 404;
    QTest::newRow("ended survey's short code") << postBytes("/api/enter", "{\"code\":\"{CODE_OLD}\"}") << 404;
    QTest::newRow("sql in the code") << postBytes("/api/enter", "{\"code\":\"' or 1=1; delete from TEST; --\"}") << 404;
    // A body of about 3 KB is within the server's bound but over the one for API bodies.
    QTest::newRow("body over the api's bound")
        << answer("\"key\":\"{A}\",\"pair\":3,\"answer\":1,\"x\":\"" + QByteArray(3000, 'x') + "\"") << 413;
    QTest::newRow("body over the server's bound") << postBytes("/api/state", QByteArray(64 * 1024, '{')) << 413;
    // Refused from the declared length alone, though only one body byte is sent.
    QTest::newRow("declared length over the bound")
        << QByteArray("POST /api/state HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                      "Content-Length: 100000000\r\n\r\n{")
        << 413;
    QTest::newRow("head over the bound")
        << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-Filler: " + QByteArray(20000, 'a') + "\r\n\r\n") << 413;
    // What the parser cannot read is not answered: the connection is closed at once.
    QTest::newRow("not http") << QByteArray("HELLO\x01\x02 there\r\n\r\n") << 0;
}

void TestNetwork::hostileRequestsChangeNothing()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    SurveyGroup group(3);
    const QVector<SurveyMember> members = NetSurvey::loadMembers(group.db, group.groupId);
    QString oldKey, oldCode;
    {
        NetSurvey ended(group.db, group.groupId, members, QString());
        QVERIFY(ended.start(QHostAddress::LocalHost, 0));
        oldKey = ended.participant(group.ids[0])->token;
        oldCode = ended.participant(group.ids[0])->shortCode;
        ended.stop();
    }
    NetSurvey survey(group.db, group.groupId, members, QString());
    QVERIFY(survey.start(QHostAddress::LocalHost, 0));
    QSignalSpy changed(&survey, &NetSurvey::participantChanged);
    const QString a = survey.participant(group.ids[0])->token, b = survey.participant(group.ids[1])->token;
    Phone phone(survey.port());
    // Two answers move A to pair 3, while B has not started.
    play(phone, a, {2, 0}); // A is at pair 3, B at pair 1
    changed.clear();

    // Placeholders are replaced before the length is measured, because they change the body's
    // size.
    request.replace("{A}", a.toLatin1()).replace("{B}", b.toLatin1()).replace("{OLD}", oldKey.toLatin1());
    request.replace("{CODE_A}", survey.participant(group.ids[0])->shortCode.toLatin1()).replace("{CODE_OLD}", oldCode.toLatin1());
    // Start of the body; {LEN} sits in the head, so replacing it does not alter the body length
    // measured here. For a body of "{}" the length is 2.
    const int headEnd = request.indexOf("\r\n\r\n") + 4;
    request.replace("{LEN}", QByteArray::number(request.size() - headEnd));
    QCOMPARE(rawStatus(survey.port(), request), status);

    // No request may notify a change, move either member, or write a row.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(survey.stateText(group.ids[0]), QStringLiteral("идёт: пара 3 из 6"));
    QCOMPARE(survey.stateText(group.ids[1]), QStringLiteral("не начат"));
    QCOMPARE(group.rowsOfGroup(), 0);
    // The server still serves the member as before.
    QCOMPARE(phone.state(a).json.value(QStringLiteral("pair")).toInt(), 3);
}

void TestNetwork::endedSurveyStopsListening()
{
    SurveyGroup group(3);
    NetSurvey survey(group.db, group.groupId, NetSurvey::loadMembers(group.db, group.groupId), QString());
    QVERIFY(survey.start(QHostAddress::LocalHost, 0));
    const quint16 port = survey.port();
    const QString a = survey.participant(group.ids[0])->token;
    Phone phone(port);
    play(phone, a, {2, 0, 1});
    // stop returns the names of members whose passes were begun but not stored; the first member
    // has three answers and nothing stored.
    QCOMPARE(survey.stop(), QStringList{QStringLiteral("Член 1")});
    QVERIFY(!survey.isRunning());
    QCOMPARE(group.rowsOfGroup(), 0);
    // Stopping clears the tokens and state texts, and the port no longer answers, so rawStatus
    // gives 0.
    QVERIFY(survey.participant(group.ids[0])->token.isEmpty());
    QCOMPARE(survey.stateText(group.ids[0]), QString());
    QCOMPARE(rawStatus(port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), 0);
}

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
