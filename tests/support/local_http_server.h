/*
 * Runs on Qt signals in the thread that owns the server, so a test must keep that thread's event
 * loop running. A new connection passes through acceptAll, which gives the socket its own buffer
 * and progress; read collects bytes until one request is complete and stores it, and respond then
 * acts on the behaviour set for the whole server. The signal handlers hold a pointer to the server
 * object, so it must stay at the address where it was constructed.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests that talk to a real server: it records every
// request whole (request line, headers, body by Content-Length) and answers as it is told, or
// not at all. Plain HTTP, or TLS with a given certificate.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace pictarra::testing {

struct HttpRequest
{
    QByteArray method;
    QByteArray target;
    // A header sent twice keeps its last value, because insert replaces an existing key.
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpAnswer
{
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class LocalHttpServer
{
public:
    enum class Behaviour {
        answer, // the answer at once
        stall, // read the request, then say nothing
        stallReading, // stop reading after the first few kilobytes, say nothing
        trickle, // the answer's head, then its body one byte per interval
    };

    // TLS when a certificate and key are given.
    explicit LocalHttpServer(std::optional<std::pair<QSslCertificate, QSslKey>> tls = {})
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(tls->first);
            configuration.setPrivateKey(tls->second);
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(configuration);
            QObject::connect(server.get(), &QSslServer::sslErrors, server.get(),
                             [this](QSslSocket *, const QList<QSslError> &) { ++tlsErrors; });
            QObject::connect(server.get(), &QSslServer::errorOccurred, server.get(),
                             [this](QSslSocket *, QAbstractSocket::SocketError) { ++tlsErrors; });
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // QSslServer hands over a connection once its handshake is done, so a failed handshake
        // does not count in `connections`.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(),
                         [this] { acceptAll(); });
        // Port 0 lets the system pick a free port, which port() reports afterwards. A failure to
        // listen shows only in isListening().
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server->isListening(); }
    quint16 port() const { return m_server->serverPort(); }
    QUrl url(const QString &path) const
    {
        QUrl url;
        url.setScheme(isTls() ? QStringLiteral("https") : QStringLiteral("http"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(port());
        url.setPath(path);
        return url;
    }

    // One answer serves the whole server and is looked up when needed: stallReading takes effect
    // as a connection is accepted, the other behaviours once a request is complete, and a trickle
    // reads the stored body on each tick. So set it before the client connects. The interval
    // matters to trickle alone.
    void setAnswer(HttpAnswer answer, Behaviour behaviour = Behaviour::answer,
                   std::chrono::milliseconds interval = std::chrono::milliseconds(50))
    {
        m_answer = std::move(answer);
        m_behaviour = behaviour;
        m_interval = interval;
    }

    std::vector<HttpRequest> requests;
    int connections = 0;
    int tlsErrors = 0;
    // Connections the client closed after its request, before the whole answer was sent.
    int abandoned = 0;

private:
    bool isTls() const { return qobject_cast<QSslServer *>(m_server.get()) != nullptr; }

    void acceptAll()
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++connections;
            auto buffer = std::make_shared<QByteArray>();
            auto state = std::make_shared<Progress>();
            if (m_behaviour == Behaviour::stallReading) {
                // Qt would otherwise drain the kernel's buffers into its own without limit.
                socket->setReadBufferSize(16 * 1024);
                // Without a readyRead handler nothing is parsed: such a connection counts in
                // `connections` but adds nothing to `requests` or `abandoned`.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                continue;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket, buffer, state] { read(socket, *buffer, state); });
            // A close before the request is complete does not count, nor does one after the whole
            // answer was handed to the socket. With stall, a close after the request does.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, state] {
                if (state->requested && !state->answered)
                    ++abandoned;
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Bytes that came before readyRead was connected may raise no further signal, so they
            // are read here.
            if (socket->bytesAvailable() > 0)
                read(socket, *buffer, state);
        }
    }

    struct Progress
    {
        bool requested = false;
        bool answered = false;
    };

    void read(QTcpSocket *socket, QByteArray &buffer, const std::shared_ptr<Progress> &progress)
    {
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        // The head is not complete yet; its bytes stay in the buffer for the next readyRead.
        if (headEnd < 0)
            return;
        HttpRequest request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        // trimmed() drops the carriage return that splitting at the line feed leaves behind, and
        // value() gives an empty string for a missing part.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 covers the line ends that close the head: with headEnd at 60 and a Content-Length
        // of 5, the request is complete at 69 bytes. A missing or unreadable length counts as 0.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        requests.push_back(request);
        progress->requested = true;
        respond(socket, progress);
    }

    void respond(QTcpSocket *socket, const std::shared_ptr<Progress> &progress)
    {
        if (m_behaviour == Behaviour::stall)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_answer.status) + ' ' +
            m_answer.reason + "\r\nContent-Length: " + QByteArray::number(m_answer.body.size()) +
            "\r\nConnection: close\r\n";
        for (const auto &[name, value] : m_answer.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        if (m_behaviour == Behaviour::answer) {
            progress->answered = true;
            socket->write(head + m_answer.body);
            socket->disconnectFromHost();
            return;
        }
        socket->write(head);
        // A child of the socket, so it goes away with the connection.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, progress] {
            // The close comes one tick after the last byte: a body of 3 bytes is sent on ticks 1
            // to 3 and the socket is closed on tick 4.
            if (*sent >= m_answer.body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(m_answer.body.mid((*sent)++, 1));
            // The client may close as soon as it has the last byte.
            progress->answered = *sent >= m_answer.body.size();
        });
        timer->start(m_interval);
    }

    std::unique_ptr<QTcpServer> m_server;
    HttpAnswer m_answer;
    Behaviour m_behaviour = Behaviour::answer;
    std::chrono::milliseconds m_interval { 50 };
};

} // namespace pictarra::testing
