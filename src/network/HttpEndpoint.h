#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <utility>

class QAbstractHttpServer;

// A request as the survey sees it: only what it needs, already bounded in size.
struct HttpRequest
{
    QByteArray method; // "GET", "POST", …
    QString path;      // decoded, without the query
    QByteArray contentType;
    QByteArray body;
    QHostAddress peer;
};

struct HttpReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QVector<std::pair<QByteArray, QByteArray>> headers;
};

// The program's one door to the LAN: a small HTTP server in the Qt event loop, behind which Qt HTTP Server is kept
// (a technical preview whose API changes in 6.8, so it is named nowhere else). A request reaches the handler only
// when its head and body together fit in MaxRequestBytes; a larger one is answered 413 and its connection closed
// (as the parser closes one it cannot read), and idle connections are closed, so that no client can make the
// program hold more than a bounded amount for him.
class HttpEndpoint : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxRequestBytes = 8 * 1024;
    static constexpr int MaxConnections = 256;
    static constexpr int IdleMs = 60 * 1000;

    using Handler = std::function<HttpReply(const HttpRequest&)>;

    explicit HttpEndpoint(Handler handler, QObject* parent = nullptr);
    ~HttpEndpoint() override;

    // Listens on `address` at the first free port of firstPort … firstPort + tries − 1 (0 picks any free port);
    // returns the port, or 0 when none was free.
    quint16 listen(const QHostAddress& address, quint16 firstPort, int tries);
    // Stops listening and drops every connection at once.
    void close();
    bool isListening() const { return m_http != nullptr; }
    quint16 port() const { return m_port; }

    // Headers every reply carries: the page loads nothing from elsewhere and is never cached or framed.
    static QVector<std::pair<QByteArray, QByteArray>> commonHeaders();

private:
    class Server;
    class Listener;

    Handler m_handler;
    Server* m_http = nullptr;
    QPointer<Listener> m_listener;
    quint16 m_port = 0;
};
