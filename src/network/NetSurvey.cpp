/*
 * Runs a pairwise survey of one group over HTTP. NetSurvey owns an HttpEndpoint whose handler is
 * `handle`: GET and HEAD get the three page files, and POST /api/<route> goes on to `api`. Each
 * participant who is to rate gets a token and a short code, both indexed by his position in
 * m_people, plus his own PairwisePass over the shared member lists. Answers arrive one pair at a
 * time, and a finished pass is written with ScoreRecords::replaceSheet. Every change to a
 * participant emits participantChanged, and `stop` closes the endpoint and drops every code whose
 * sheet is not stored.
 */
#include "network/NetSurvey.h"

#include "data/Settings.h"
#include "assessment/ScoreRecords.h"
#include "platform/ProfileFile.h"
#include "store/Database.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function; the
// constructor calls it so that the :/network/ files are registered before the first request.
static void initNetworkResources()
{
    Q_INIT_RESOURCE(network);
}

namespace {

const QByteArray JsonType = "application/json; charset=utf-8";

// Serializes compactly and adds no headers of its own.
HttpReply json(int status, const QJsonObject& object)
{
    return {status, JsonType, QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

// Example: error(404, "not found") gives status 404 with the body {"error":"not found"}.
HttpReply error(int status, const char* reason)
{
    return json(status, {{QStringLiteral("error"), QLatin1String(reason)}});
}

// Reads the whole embedded file for HEAD as well as GET; a file that cannot be opened gives 500
// with {"error":"resource"}.
HttpReply resource(const QString& name, const QByteArray& type)
{
    QFile file(QStringLiteral(":/network/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return error(500, "resource");
    return {200, type, file.readAll(), {}};
}

// The request's JSON object when it has exactly the expected fields, each of the expected type.
std::optional<QJsonObject> strictObject(const HttpRequest& request, const QStringList& strings,
                                        const QStringList& integers)
{
    // Trimmed and lowercased before the prefix test, so "Application/JSON; charset=utf-8" passes
    // too.
    if (!request.contentType.trimmed().toLower().startsWith("application/json"))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The count check together with the per-key checks below means no extra key is allowed:
    // {"key":…,"pair":3,"answer":1,"x":0} has four keys against three expected and is refused.
    if (object.size() != strings.size() + integers.size())
        return std::nullopt;
    for (const QString& key : strings) {
        if (!object.value(key).isString())
            return std::nullopt;
    }
    for (const QString& key : integers) {
        const QJsonValue value = object.value(key);
        // QJsonValue::toInt returns the default for a value that is not a whole int, so 3.5 or
        // 1e10 give −1 and differ from themselves and are refused; −1 itself passes, since it
        // equals the default.
        if (!value.isDouble() || value.toDouble() != double(value.toInt(-1)))
            return std::nullopt;
    }
    return object;
}

// The instruction's looks kept to its own box, so that they cannot restyle the page.
QJsonObject instructionParts(const QString& html)
{
    // Takes the text from the first `open` to the last `close`; if either is missing or they come
    // in the wrong order the result is empty.
    const auto between = [&html](const QString& open, const QString& close) {
        const int from = html.indexOf(open);
        const int to = html.lastIndexOf(close);
        return from < 0 || to < from ? QString() : html.mid(from + open.size(), to - from - open.size());
    };
    QString css;
    // Only single-line rules that start with a class selector and contain no '<' are kept, each
    // scoped under #instruction: ".a{color:red}" becomes "#instruction .a{color:red}". Lines that
    // continue a multi-line rule are dropped.
    for (const QString& line : between(QStringLiteral("<style>"), QStringLiteral("</style>")).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('.')) && !line.contains(QLatin1Char('<')))
            css += QStringLiteral("#instruction ") + line + QLatin1Char('\n');
    }
    // The body's inner HTML is passed on as it stands; only the CSS is filtered here.
    return {{QStringLiteral("css"), css}, {QStringLiteral("html"), between(QStringLiteral("<body>"), QStringLiteral("</body>"))}};
}

} // namespace

// m_members starts as two lists filled in parallel, ids as text in [0] and names in [1], in the
// order given; each PairwisePass is built from them. m_people is filled completely before any code
// is given, because giveCode stores positions in it, and growing it later would move its elements.
NetSurvey::NetSurvey(Database& db, qint32 groupId, QVector<SurveyMember> members, QString instructionHtml,
                     QObject* parent)
    : QObject(parent), m_db(db), m_groupId(groupId), m_members(2), m_instructionHtml(std::move(instructionHtml)),
      m_endpoint([this](const HttpRequest& request) { return handle(request); })
{
    initNetworkResources();
    for (const SurveyMember& member : members) {
        m_members[0].append(QString::number(member.menId));
        m_members[1].append(member.fio);
        Participant person;
        person.menId = member.menId;
        person.fio = member.fio;
        person.isMember = member.isMember;
        person.hasSheet = member.hasSheet;
        m_people.append(person);
    }
    // Participants with a stored sheet get no code here; they get one only through setRepeat.
    if (canSurvey()) {
        for (Participant& person : m_people) {
            if (person.isMember && !person.hasSheet)
                giveCode(person);
        }
    }
}

NetSurvey::~NetSurvey()
{
    // Closes the server first, so no request reaches `handle` while the rest of the object is
    // being destroyed.
    m_endpoint.close();
}

// The fourth column is true when TEST holds a row for this group whose ID_Test is the member's
// Men_ID, and it becomes hasSheet.
QVector<SurveyMember> NetSurvey::loadMembers(Database& db, qint32 groupId)
{
    QVector<SurveyMember> members;
    Statement select(db, QStringLiteral("select Men_ID, FIO, IsMember, exists (select 1 from TEST where ID_Group = "
                                        ":g and ID_Test = Men_ID) from USER where Group_ID = :g "
                                        "order by NumberInList, Men_ID"));
    select.bind(QStringLiteral("g"), groupId);
    while (select.step())
        members.append({select.value(0).toInt(), select.value(1).toString(), select.value(2).toBool(),
                        select.value(3).toBool()});
    return members;
}

// Anything out of 1…65535 falls back: a Port of 0 or 70000 gives 8080.
quint16 NetSurvey::configuredPort()
{
    const int port = ProfileFile(Settings::filePath()).readInteger(QStringLiteral("Network"), QStringLiteral("Port"),
                                                                   DefaultPort);
    return port > 0 && port < 65536 ? quint16(port) : DefaultPort;
}

// With two people pairCount is 2·1 = 2; with 25 it is 25·24 = 600.
bool NetSurvey::canSurvey() const
{
    if (m_people.size() < 2)
        return false;
    return std::any_of(m_people.cbegin(), m_people.cend(), [](const Participant& p) { return p.isMember; });
}

// Refuses without listening when the group cannot be surveyed; from port 8080 it tries 8080
// through 8099.
bool NetSurvey::start(const QHostAddress& address, quint16 port)
{
    return canSurvey() && m_endpoint.listen(address, port, PortTries) != 0;
}

// The endpoint closes before codes are dropped, so no answer can arrive halfway through. Only
// Answering and StoreFailed passes are reported as unfinished; NotStarted codes are dropped
// without mention, and Stored participants keep their state.
QStringList NetSurvey::stop()
{
    m_endpoint.close();
    QStringList unfinished;
    for (Participant& person : m_people) {
        if (person.state == State::Answering || person.state == State::StoreFailed)
            unfinished.append(person.fio);
        if (person.state != State::Stored) {
            dropCode(person);
            emit participantChanged(person.menId);
        }
    }
    m_spent.clear();
    return unfinished;
}

const NetSurvey::Participant* NetSurvey::participant(qint32 menId) const
{
    for (const Participant& person : m_people) {
        if (person.menId == menId)
            return &person;
    }
    return nullptr;
}

// participant() gives a const pointer into m_people, which this object owns, so the cast is
// allowed. Only a member who already has a sheet is affected, and only when the flag actually
// changes. Turning repeat on gives a code only in NoCode; turning it off drops the code and
// answers of anyone not yet stored, while a pass stored in this session keeps its state.
void NetSurvey::setRepeat(qint32 menId, bool repeat)
{
    auto* person = const_cast<Participant*>(participant(menId));
    if (!person || !person->isMember || !person->hasSheet || person->repeat == repeat || !canSurvey())
        return;
    person->repeat = repeat;
    if (repeat && person->state == State::NoCode)
        giveCode(*person);
    else if (!repeat && person->state != State::Stored)
        dropCode(*person);
    emit participantChanged(menId);
}

// Draws again until neither hash holds the value. The index is computed from the element's
// address, so the caller must pass an element of m_people itself. A fresh PairwisePass replaces
// any earlier one.
void NetSurvey::giveCode(Participant& person)
{
    do
        person.token = SurveyCodes::newToken();
    while (m_byToken.contains(person.token));
    do
        person.shortCode = SurveyCodes::newShortCode();
    while (m_byShortCode.contains(person.shortCode));
    const int index = int(&person - m_people.data());
    m_byToken.insert(person.token, index);
    m_byShortCode.insert(person.shortCode, index);
    person.state = State::NotStarted;
    person.pass.emplace(m_members);
}

// Leaves the person as if he had never had a code: no hash entries, no answers, no stored error
// message.
void NetSurvey::dropCode(Participant& person)
{
    m_byToken.remove(person.token);
    m_byShortCode.remove(person.shortCode);
    person.token.clear();
    person.shortCode.clear();
    person.pass.reset();
    person.error.clear();
    person.state = State::NoCode;
}

// Only Answering reads the pass; NoCode and unknown ids give an empty string.
QString NetSurvey::stateText(qint32 menId) const
{
    const Participant* person = participant(menId);
    if (!person)
        return {};
    switch (person->state) {
    case State::NoCode: return {};
    case State::NotStarted: return QStringLiteral("не начат");
    case State::Answering:
        return QStringLiteral("идёт: пара %1 из %2").arg(person->pass->pairNumber()).arg(pairCount());
    case State::StoreFailed: return QStringLiteral("ошибка записи");
    case State::Stored: return QStringLiteral("завершён");
    }
    return {};
}

QString NetSurvey::personalLink(const QString& host, qint32 menId) const
{
    const Participant* person = participant(menId);
    if (!person || person->token.isEmpty())
        return {};
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("http://%1:%2/#%3").arg(shownHost).arg(port()).arg(person->token);
}

// A credential in token form is looked up only as a token; anything else is normalized and looked
// up as a short code, and one that normalizes to empty matches nobody.
NetSurvey::Participant* NetSurvey::byCredential(const QString& credential)
{
    if (SurveyCodes::isToken(credential)) {
        const auto found = m_byToken.constFind(credential);
        return found == m_byToken.cend() ? nullptr : &m_people[found.value()];
    }
    const QString code = SurveyCodes::normalized(credential);
    const auto found = m_byShortCode.constFind(code);
    return code.isEmpty() || found == m_byShortCode.cend() ? nullptr : &m_people[found.value()];
}

// On failure the pass and the codes are kept and the state becomes StoreFailed, so both retryStore
// and the phone's retry route can store the same answers again; a StoreError's message is
// preferred over what(). On success the token moves to m_spent and both hash entries go, so
// neither code works any more, and hasSheet becomes true so that setRepeat can give him a new code
// later.
void NetSurvey::store(Participant& person)
{
    try {
        ScoreRecords::replaceSheet(m_db, m_groupId, person.menId, person.pass->scores(), person.pass->pairAnswers());
    } catch (const std::exception& e) {
        const auto* storeError = dynamic_cast<const StoreError*>(&e);
        person.error = storeError ? storeError->message() : QString::fromLocal8Bit(e.what());
        person.state = State::StoreFailed;
        emit participantChanged(person.menId);
        emit storeFailed(person.menId, person.error);
        return;
    }
    m_spent.insert(person.token);
    m_byToken.remove(person.token);
    m_byShortCode.remove(person.shortCode);
    person.state = State::Stored;
    person.hasSheet = true;
    person.error.clear();
    emit participantChanged(person.menId);
    emit sheetStored(person.menId);
}

// Does nothing unless the last store failed; the result is read back from the state store()
// leaves.
bool NetSurvey::retryStore(qint32 menId)
{
    auto* person = const_cast<Participant*>(participant(menId));
    if (!person || person->state != State::StoreFailed)
        return false;
    store(*person);
    return person->state == State::Stored;
}

// GET and HEAD reach only the three page files, and every other path gets 404. A POST must name
// one of the known routes under /api/, for example "/api/answer" gives the route "answer"; a body
// over 2048 bytes gets 413 before any parsing.
HttpReply NetSurvey::handle(const HttpRequest& request)
{
    if (request.method == "GET" || request.method == "HEAD") {
        if (request.path == QLatin1String("/"))
            return resource(QStringLiteral("survey.html"), "text/html; charset=utf-8");
        if (request.path == QLatin1String("/survey.css"))
            return resource(QStringLiteral("survey.css"), "text/css; charset=utf-8");
        if (request.path == QLatin1String("/survey.js"))
            return resource(QStringLiteral("survey.js"), "text/javascript; charset=utf-8");
        return error(404, "not found");
    }
    static const QStringList routes{QStringLiteral("enter"), QStringLiteral("state"), QStringLiteral("instruction"),
                                    QStringLiteral("answer"), QStringLiteral("back"), QStringLiteral("retry")};
    const QString prefix = QStringLiteral("/api/");
    if (request.method != "POST" || !request.path.startsWith(prefix) || !routes.contains(request.path.mid(prefix.size())))
        return error(404, "not found");
    if (request.body.size() > MaxBodyBytes)
        return error(413, "too large");
    return api(request.path.mid(prefix.size()), request);
}

// Expected fields per route: enter takes {code}; answer takes {key, pair, answer}; back takes
// {key, pair}; state, instruction and retry take {key} alone.
HttpReply NetSurvey::api(const QString& route, const HttpRequest& request)
{
    const bool entering = route == QLatin1String("enter");
    QStringList integers;
    if (route == QLatin1String("answer"))
        integers = QStringList{QStringLiteral("pair"), QStringLiteral("answer")};
    else if (route == QLatin1String("back"))
        integers = QStringList{QStringLiteral("pair")};
    const QString credentialField = entering ? QStringLiteral("code") : QStringLiteral("key");
    const std::optional<QJsonObject> body = strictObject(request, {credentialField}, integers);
    // A malformed body is refused before the block check and is not counted as a wrong try.
    if (!body)
        return error(400, "bad request");

    // Checked before any lookup, so a blocked peer learns nothing about codes until retryAfter has
    // passed.
    if (m_wrongTries.blocked(request.peer)) {
        HttpReply reply = error(429, "too many wrong codes");
        reply.headers.append({"Retry-After", QByteArray::number(m_wrongTries.retryAfter(request.peer))});
        return reply;
    }
    const QString credential = body->value(credentialField).toString();
    // Only `enter` accepts a short code; every other route takes the token, and a short code sent
    // as "key" is treated as unknown and counted.
    Participant* person = entering || SurveyCodes::isToken(credential) ? byCredential(credential) : nullptr;
    if (!person) {
        // A token of a pass already stored gets 410 with state "stored" and does not count as a
        // wrong try.
        if (m_spent.contains(credential))
            return json(410, {{QStringLiteral("state"), QStringLiteral("stored")}});
        m_wrongTries.record(request.peer);
        return error(404, "unknown code");
    }

    // Exchanges a short code, or a token, for the token that every later call carries.
    if (entering)
        return json(200, {{QStringLiteral("key"), person->token}});
    if (route == QLatin1String("state"))
        return stateReply(*person);
    if (route == QLatin1String("instruction"))
        return instructionReply();
    if (route == QLatin1String("retry")) {
        if (person->state == State::StoreFailed)
            store(*person);
        return stateReply(*person);
    }

    // An answer or a step back counts only for the pair the member is at: a repeated or late request changes
    // nothing and gets the present state back.
    PairwisePass& pass = *person->pass;
    // Stored and failed passes are finished, so any answer or back for them gets 409 with the
    // current state.
    const int pair = body->value(QStringLiteral("pair")).toInt();
    if (pass.finished() || pair != pass.pairNumber())
        return stateReply(*person, 409);
    if (route == QLatin1String("back")) {
        if (!pass.back())
            return stateReply(*person, 409);
    } else {
        const int answer = body->value(QStringLiteral("answer")).toInt();
        // An answer outside Lower…Above is refused with 400 and changes nothing.
        if (answer < PairwisePass::Lower || answer > PairwisePass::Above)
            return error(400, "bad answer");
        pass.answer(answer);
    }
    // Even a step back marks the pass as started. When the last pair is answered the pass is
    // stored at once, and store() emits participantChanged itself.
    person->state = State::Answering;
    if (pass.finished())
        store(*person);
    else
        emit participantChanged(person->menId);
    return stateReply(*person);
}

// Stored and failed passes report only their state. Every other state seen here has a pass, since
// participants without a code cannot be found by credential; "started" stays false until the first
// answer. `status` lets a 409 still carry the full state.
HttpReply NetSurvey::stateReply(const Participant& person, int status) const
{
    QJsonObject state{{QStringLiteral("rater"), person.fio}, {QStringLiteral("count"), pairCount()}};
    if (person.state == State::Stored) {
        state.insert(QStringLiteral("state"), QStringLiteral("stored"));
    } else if (person.state == State::StoreFailed) {
        state.insert(QStringLiteral("state"), QStringLiteral("failed"));
    } else {
        const PairwisePass& pass = *person.pass;
        state.insert(QStringLiteral("state"), QStringLiteral("pair"));
        state.insert(QStringLiteral("started"), person.state == State::Answering);
        state.insert(QStringLiteral("pair"), pass.pairNumber());
        state.insert(QStringLiteral("criterion"), pass.criterion());
        state.insert(QStringLiteral("caption"), PairwisePass::criterionCaption(pass.criterion()));
        state.insert(QStringLiteral("first"), pass.name(pass.first()));
        state.insert(QStringLiteral("second"), pass.name(pass.second()));
        state.insert(QStringLiteral("canBack"), pass.canGoBack());
    }
    return json(status, state);
}

HttpReply NetSurvey::instructionReply() const
{
    return json(200, instructionParts(m_instructionHtml));
}
