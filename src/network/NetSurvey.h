#pragma once

#include "assessment/PairwisePass.h"
#include "network/HttpEndpoint.h"
#include "network/SurveyCodes.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class Database;

// A member of the surveyed group, in the order of the pass.
struct SurveyMember
{
    qint32 menId = 0;
    QString fio;
    bool isMember = false; // a participant: only participants rate
    bool hasSheet = false; // his earlier pass or entry is stored in the group
};

// "Опрос по сети" of one group: every participant answers his pass on his own phone or tablet. The pass is the
// desktop's own (PairwisePass over the same members in the same order), every answer is kept here as it arrives,
// and a finished pass is stored through the same function as the desktop's. It lives in the event loop of the
// program's one thread; the network reaches it only through `handle`.
class NetSurvey : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        NoCode,      // not a participant, or a sheet already stored and no repeat asked for
        NotStarted,  // has a code, no answer yet
        Answering,   // some answers kept
        StoreFailed, // all answered, storing failed: the answers wait for a retry
        Stored       // his sheet is in TEST; the code no longer works
    };

    struct Participant
    {
        qint32 menId = 0;
        QString fio;
        bool isMember = false;
        bool hasSheet = false;
        bool repeat = false;
        QString shortCode;
        QString token;
        State state = State::NoCode;
        QString error;
        std::optional<PairwisePass> pass;
    };

    static constexpr quint16 DefaultPort = 8080;
    static constexpr int PortTries = 20;
    static constexpr qint64 MaxBodyBytes = 2048;

    // `members` in the order of the pass, as the desktop pass of the same group would take them.
    NetSurvey(Database& db, qint32 groupId, QVector<SurveyMember> members, QString instructionHtml,
              QObject* parent = nullptr);
    ~NetSurvey() override;

    // The group's members ordered as the main window first lists them, each with his flags and whether he has a
    // sheet in the group.
    static QVector<SurveyMember> loadMembers(Database& db, qint32 groupId);
    // Koltra.ini, section "Network", key "Port".
    static quint16 configuredPort();
    // A pass needs two members, and someone must rate.
    bool canSurvey() const;

    // Starts listening on the first free port from `port` on; false when none was free.
    bool start(const QHostAddress& address, quint16 port);
    // Ends the survey: the server stops, every code stops working, unfinished passes are dropped unstored. Returns
    // the names of those whose passes were not stored.
    QStringList stop();
    bool isRunning() const { return m_endpoint.isListening(); }
    quint16 port() const { return m_endpoint.port(); }

    const QVector<Participant>& participants() const { return m_people; }
    const Participant* participant(qint32 menId) const;
    int pairCount() const { return int(m_people.size() * (m_people.size() - 1)); }
    // A member with a stored sheet gets a code only when asked to repeat; taking the tick away drops his code and
    // any answers he gave under it.
    void setRepeat(qint32 menId, bool repeat);
    // "не начат", "идёт: пара 134 из 600", "завершён", "ошибка записи", or empty without a code.
    QString stateText(qint32 menId) const;
    // http://host:port/#token
    QString personalLink(const QString& host, qint32 menId) const;
    // Stores a pass whose store failed once more; true when it is stored now.
    bool retryStore(qint32 menId);

    // The request handler, reachable for tests without a socket.
    HttpReply handle(const HttpRequest& request);
    void setClockForTesting(std::function<qint64()> now) { m_wrongTries = WrongTries(std::move(now)); }

signals:
    void participantChanged(qint32 menId);
    void sheetStored(qint32 menId);
    void storeFailed(qint32 menId, const QString& message);

private:
    Participant* byCredential(const QString& credential);
    void giveCode(Participant& person);
    void dropCode(Participant& person);
    void store(Participant& person);

    HttpReply api(const QString& route, const HttpRequest& request);
    HttpReply stateReply(const Participant& person, int status = 200) const;
    HttpReply instructionReply() const;

    Database& m_db;
    qint32 m_groupId;
    TMen m_members;
    QVector<Participant> m_people;
    QString m_instructionHtml;
    QHash<QString, int> m_byToken;
    QHash<QString, int> m_byShortCode;
    QSet<QString> m_spent; // tokens of stored passes: a reload says thanks instead of "unknown"
    WrongTries m_wrongTries;
    HttpEndpoint m_endpoint;
};
