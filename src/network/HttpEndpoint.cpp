/*
 * Serves HTTP on one port and passes each request, as an HttpRequest, to the handler given at
 * construction. It writes back the handler's HttpReply with a fixed set of extra headers. Listener
 * accepts the connections, caps their number, counts bytes per request and answers oversized ones
 * with a raw 413 before QAbstractHttpServer parses them. Server is bound to that listener and
 * turns each request into a handler call. A timer sweep drops idle or closed connections; listen
 * must succeed before anything is served, and close tears down both objects in a fixed order.
 */
#include "network/HttpEndpoint.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// A refusal written straight to the socket, for requests the server never hands over.
void refuseRaw(QTcpSocket* socket, int status)
{
    // The connection is closed after the reply, and disconnectFromHost lets the written bytes go
    // out first.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

} // namespace

// Counts what each connection sends between two requests and refuses past the bound before the server buffers it.
class HttpEndpoint::Listener : public QTcpServer
{
public:
    explicit Listener(QObject* parent) : QTcpServer(parent)
    {
        m_sweep.setInterval(5000);
        connect(&m_sweep, &QTimer::timeout, this, &Listener::sweep);
        m_sweep.start();
    }

    // Called at the start of each handled request, so the byte count starts again. The bound
    // therefore applies to each request on a kept-alive connection, not to the connection's whole
    // life.
    void requestDone(QTcpSocket* socket)
    {
        const auto found = m_connections.find(socket);
        if (found != m_connections.end())
            found->bytes = 0;
    }
    bool refused(QTcpSocket* socket) const { return m_connections.value(socket).refused; }

    void dropAll()
    {
        const auto sockets = m_connections.keys();
        for (QTcpSocket* socket : sockets)
            socket->abort();
        m_connections.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Past MaxConnections the newcomer is answered with 503 directly. It is never handed to
        // the server or counted, and it deletes itself once disconnected.
        if (m_connections.size() >= MaxConnections) {
            refuseRaw(socket, 503);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            return;
        }
        m_connections.insert(socket, Connection{});
        m_connections[socket].idle.start();
        // Connected before the server's own handler, so it sees each piece of data first.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { guard(socket); });
        // The entry goes when the socket is destroyed, whoever deletes it.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
        addPendingConnection(socket);
    }

private:
    struct Connection
    {
        qint64 bytes = 0;
        QElapsedTimer idle;
        bool refused = false;
    };

    // Adds the unread bytes the socket holds to the running count. Once the count passes
    // MaxRequestBytes, or the head declares a longer body, the connection is marked refused and
    // answered with 413.
    void guard(QTcpSocket* socket)
    {
        auto found = m_connections.find(socket);
        if (found == m_connections.end())
            return;
        found->idle.restart();
        // Further data on a refused connection is drained here, which leaves nothing for the
        // server's handler that runs after this one.
        if (found->refused) {
            socket->readAll();
            return;
        }
        found->bytes += socket->bytesAvailable();
        if (found->bytes > MaxRequestBytes || declaresTooLong(socket)) {
            found->refused = true;
            refuseRaw(socket, 413);
        }
    }

    // A head that announces a body over the bound is refused before the body is sent.
    static bool declaresTooLong(QTcpSocket* socket)
    {
        // peek leaves the data in the socket for the server, and lowercasing lets the header name
        // match in any case. The name is searched only after a line break, so the request line
        // never matches.
        const QByteArray head = socket->peek(MaxRequestBytes).toLower();
        const int at = head.indexOf("\r\ncontent-length:");
        if (at < 0)
            return false;
        const int end = head.indexOf("\r\n", at + 2);
        if (end < 0)
            return false;
        bool ok = false;
        // The offset 17 skips the line break and the 15 characters of the header name and colon;
        // the value runs from there to the next line break. A value that does not parse counts as
        // too long.
        const qint64 length = head.mid(at + 17, end - at - 17).trimmed().toLongLong(&ok);
        return !ok || length > MaxRequestBytes;
    }

    void sweep()
    {
        const auto sockets = m_connections.keys();
        for (QTcpSocket* socket : sockets) {
            const Connection& connection = m_connections[socket];
            // A socket counts as idle after no data for IdleMs; an unconnected socket is dropped
            // at the next sweep.
            if (connection.idle.hasExpired(IdleMs) || socket->state() == QAbstractSocket::UnconnectedState) {
                m_connections.remove(socket);
                socket->abort();
                socket->deleteLater();
            }
        }
    }

    QHash<QTcpSocket*, Connection> m_connections;
    QTimer m_sweep;
};

class HttpEndpoint::Server : public QAbstractHttpServer
{
public:
    Server(HttpEndpoint& endpoint, Listener& listener) : m_endpoint(endpoint), m_listener(listener) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        // Returning true tells the server the request is dealt with, so nothing is written after
        // the raw 413.
        if (m_listener.refused(socket))
            return true;
        m_listener.requestDone(socket);
        HttpRequest in;
        in.method = methodName(request.method());
        in.path = request.url().path();
        in.contentType = request.value("content-type");
        in.body = request.body();
        in.peer = socket->peerAddress();
        const HttpReply out = m_endpoint.m_handler(in);

        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(QHttpServerResponder::StatusCode(out.status));
        for (const auto& header : commonHeaders())
            responder.writeHeader(header.first, header.second);
        for (const auto& header : out.headers)
            responder.writeHeader(header.first, header.second);
        if (!out.contentType.isEmpty())
            responder.writeHeader("Content-Type", out.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(out.body.size()));
        // A HEAD reply keeps the Content-Length of the full body but sends none of it.
        responder.writeBody(in.method == "HEAD" ? QByteArray() : out.body);
        return true;
    }

    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    HttpEndpoint& m_endpoint;
    Listener& m_listener;
};

HttpEndpoint::HttpEndpoint(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {}

HttpEndpoint::~HttpEndpoint()
{
    close();
}

quint16 HttpEndpoint::listen(const QHostAddress& address, quint16 firstPort, int tries)
{
    close();
    auto listener = new Listener(this);
    // When tries is below 1, one attempt is still made. For example, firstPort 8080 with 3 tries
    // tries 8080, 8081 and 8082 and keeps the first that binds. A firstPort of 0 takes any free
    // port.
    for (int k = 0; k < qMax(1, tries); ++k) {
        const int port = firstPort == 0 ? 0 : firstPort + k;
        if (port > 65535)
            break;
        if (listener->listen(address, quint16(port)))
            break;
    }
    // If no port bound, the listener is deleted and 0 is returned, which leaves the endpoint
    // closed.
    if (!listener->isListening()) {
        delete listener;
        return 0;
    }
    m_listener = listener;
    m_http = new Server(*this, *listener);
    m_http->bind(m_listener);
    m_port = m_listener->serverPort();
    return m_port;
}

void HttpEndpoint::close()
{
    if (!m_listener)
        return;
    // Stops accepting first, then aborts the open connections, then deletes the server before the
    // listener it is bound to.
    m_listener->close();
    m_listener->dropAll();
    delete m_http;
    m_http = nullptr;
    delete m_listener.data(); // unless the server took it with it
    m_listener = nullptr;
    m_port = 0;
}

QVector<std::pair<QByteArray, QByteArray>> HttpEndpoint::commonHeaders()
{
    // These headers are added to every handler reply. The policy allows scripts, images and
    // fetches only from the serving origin and forbids framing.
    return {{"Cache-Control", "no-store"},
            {"X-Content-Type-Options", "nosniff"},
            {"Referrer-Policy", "no-referrer"},
            {"Content-Security-Policy", "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                                        "img-src 'self'; connect-src 'self'; frame-ancestors 'none'; "
                                        "base-uri 'none'; form-action 'none'"}};
}
