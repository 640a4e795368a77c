// The network survey under load, on the loopback: 30 phones each answering a pass over 25 members (600 answers) as
// fast as they can, then a paced run at one answer every 1.5 s per phone in which every pass finishes and is stored
// while the others answer. The phones run in a thread of their own; the program's one thread serves them and is
// watched for how long it is ever kept from its event loop. Run it from the build folder:
//   bench/koltra-bench-network [paced answers per phone, default 40]

#include "network/NetSurvey.h"
#include "support/SurveyGroup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int Phones = 30;
constexpr int Members = 25;

// One phone: a kept-alive connection, one request at a time, each answer for the pair the last reply named.
class Phone : public QObject
{
public:
    Phone(quint16 port, QString key, int answers, int intervalMs, unsigned seed)
        : m_key(std::move(key)), m_left(answers), m_interval(intervalMs), m_random(seed)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, &Phone::read);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void begin() { send("state", {{QStringLiteral("key"), m_key}}); }

    QVector<qint64> latenciesUs;  // every answer
    QVector<qint64> storeLatencyUs; // the answer that finished the pass, store included
    bool done = false;
    int errors = 0;
    std::function<void()> onDone;

private:
    void send(const char* route, const QJsonObject& body)
    {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        m_socket.write(QByteArray("POST /api/") + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                       "application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" + json);
        m_clock.start();
    }
    void answer()
    {
        send("answer", {{QStringLiteral("key"), m_key}, {QStringLiteral("pair"), m_pair},
                        {QStringLiteral("answer"), int(m_random() % 3)}});
        m_answering = true;
    }
    void read()
    {
        m_buffer += m_socket.readAll();
        const int headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = m_buffer.left(headEnd).toLower();
        const int at = head.indexOf("content-length:");
        const int length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
        if (m_buffer.size() < headEnd + 4 + length)
            return;
        const qint64 us = m_clock.nsecsElapsed() / 1000;
        const int status = m_buffer.mid(9, 3).toInt();
        const QJsonObject reply = QJsonDocument::fromJson(m_buffer.mid(headEnd + 4, length)).object();
        m_buffer.remove(0, headEnd + 4 + length);
        if (status != 200)
            ++errors;
        const bool stored = reply.value(QStringLiteral("state")).toString() == QLatin1String("stored");
        if (m_answering)
            (stored ? storeLatencyUs : latenciesUs).append(us);
        m_pair = reply.value(QStringLiteral("pair")).toInt();
        if (stored || --m_left < 0 || status != 200) {
            done = true;
            if (onDone)
                onDone();
            return;
        }
        if (m_interval > 0)
            QTimer::singleShot(m_interval, this, [this] { answer(); });
        else
            answer();
    }

    QTcpSocket m_socket;
    QString m_key;
    int m_left;
    int m_interval;
    std::mt19937 m_random;
    int m_pair = 1;
    bool m_answering = false;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
};

// How long the serving thread is ever away from its event loop: a 1 ms timer that notes its longest late tick.
class LoopWatch : public QObject
{
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.nsecsElapsed() / 1000;
            m_clock.start();
            longestUs = std::max(longestUs, gap - 1000);
        });
    }
    void start()
    {
        longestUs = 0;
        m_clock.start();
        m_timer.start(1);
    }
    void stop() { m_timer.stop(); }
    qint64 longestUs = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

struct Figures
{
    double seconds = 0;
    int answers = 0;
    int errors = 0;
    QVector<qint64> latencies;
    QVector<qint64> stores;
    qint64 longestBlockUs = 0;
};

qint64 percentile(QVector<qint64> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5))];
}

void print(const char* title, const Figures& f)
{
    std::printf("%s\n", title);
    std::printf("  answers %d in %.2f s: %.0f answers/s, %d refused\n", f.answers, f.seconds, f.answers / f.seconds,
                f.errors);
    std::printf("  latency of an answer: median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n",
                percentile(f.latencies, 0.5) / 1000.0, percentile(f.latencies, 0.99) / 1000.0,
                percentile(f.latencies, 1.0) / 1000.0);
    std::printf("  last answer with the sheet stored (%d): median %.2f ms, max %.2f ms\n", int(f.stores.size()),
                percentile(f.stores, 0.5) / 1000.0, percentile(f.stores, 1.0) / 1000.0);
    std::printf("  longest event-loop block of the serving thread: %.2f ms\n", f.longestBlockUs / 1000.0);
}

// Two groups of 25 surveyed at once, 15 phones each: 30 passes of 600 answers on the one serving thread.
struct Surveys
{
    Surveys()
    {
        for (auto* group : {&first, &second}) {
            auto survey = std::make_unique<NetSurvey>(group->db, group->groupId,
                                                      NetSurvey::loadMembers(group->db, group->groupId), QString());
            if (!survey->start(QHostAddress::LocalHost, 0))
                qFatal("cannot listen on the loopback");
            surveys.push_back(std::move(survey));
        }
    }
    // Phone k's survey port and key.
    std::pair<quint16, QString> phone(int k) const
    {
        const NetSurvey& survey = *surveys[k % 2];
        return {survey.port(), survey.participants().at((k / 2) % Members).token};
    }
    TestSupport::SurveyGroup first{Members}, second{Members};
    std::vector<std::unique_ptr<NetSurvey>> surveys;
};

Figures runAll(Surveys& surveys, int answers, int intervalMs, LoopWatch& watch)
{
    Figures all;
    // The phones of both surveys share one thread of their own.
    QThread thread;
    QObject inThread; // what runs the phones' setup and clean-up in their thread
    inThread.moveToThread(&thread);
    thread.start();
    std::vector<std::unique_ptr<Phone>> phones;
    int finished = 0;
    QEventLoop wait;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            for (int k = 0; k < Phones; ++k) {
                const auto [port, key] = surveys.phone(k);
                phones.push_back(std::make_unique<Phone>(port, key, answers, intervalMs, 100 + k));
                Phone* phone = phones.back().get();
                phone->onDone = [&] {
                    if (++finished == Phones)
                        QMetaObject::invokeMethod(&wait, [&] { wait.quit(); });
                };
                QTimer::singleShot(intervalMs > 0 ? k * intervalMs / Phones : 0, phone, [phone] { phone->begin(); });
            }
        },
        Qt::QueuedConnection);
    QTimer::singleShot(15 * 60 * 1000, &wait, [&] { wait.quit(); });
    wait.exec();
    all.seconds = clock.nsecsElapsed() / 1e9;
    watch.stop();
    all.longestBlockUs = watch.longestUs;
    QMetaObject::invokeMethod(
        &inThread,
        [&] {
            for (const auto& phone : phones) {
                all.latencies += phone->latenciesUs;
                all.stores += phone->storeLatencyUs;
                all.errors += phone->errors;
            }
            phones.clear();
        },
        Qt::BlockingQueuedConnection);
    all.answers = int(all.latencies.size() + all.stores.size());
    thread.quit();
    thread.wait();
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int paced = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
    LoopWatch watch;
    {
        Surveys surveys;
        print("30 phones, passes of 25 members (600 answers each), as fast as they answer:",
              runAll(surveys, Members * (Members - 1), 0, watch));
    }
    {
        // Each pass is brought near its end at full speed (not measured), then the last answers come 1.5 s apart.
        Surveys surveys;
        runAll(surveys, Members * (Members - 1) - paced, 0, watch);
        char title[160];
        std::snprintf(title, sizeof title,
                      "30 phones, one answer every 1.5 s each, the last %d answers of every pass (all 30 stored):",
                      paced);
        print(title, runAll(surveys, paced, 1500, watch));
    }
    return 0;
}
