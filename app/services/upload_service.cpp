#include "app/services/upload_service.h"

#include "app/services/capture_file_name.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

namespace pictarra::app {

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QHttpPart formField(const QString &disposition, const QByteArray &body)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    part.setBody(body);
    return part;
}

// The charset the answer names in its Content-Type, Latin-1 when it names none (or one we do
// not know).
QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charset(
        QStringLiteral(R"re(;\s*charset\s*=\s*"?([^";\s]+)"?)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        const QByteArray name = match.captured(1).toLatin1();
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

// Errors Qt derives from an HTTP status: the answer itself arrived and is judged by its status.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error == QNetworkReply::ProxyAuthenticationRequiredError ||
        (code >= QNetworkReply::ContentAccessDenied &&
         code <= QNetworkReply::UnknownContentError) ||
        (code >= QNetworkReply::ProtocolInvalidOperationError &&
         code <= QNetworkReply::UnknownServerError && error != QNetworkReply::ProtocolFailure);
}

// What the message quotes of an answer that is not a link.
QString quoted(const QString &body)
{
    if (body.size() <= UploadService::kMaxQuotedAnswer)
        return body;
    return body.left(UploadService::kMaxQuotedAnswer) + QChar(0x2026);
}

bool isHttpLink(const QString &text)
{
    static const QRegularExpression space(QStringLiteral(R"(\s)"));
    if (text.size() > UploadService::kMaxLinkLength || text.contains(space))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Why a 200 answer that was meant as a link is not one, when quoting it would not say so.
QString whyNotALink(const QString &link)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    if (!link.startsWith(QLatin1String("http")))
        return {};
    if (link.contains(lineBreak))
        return QStringLiteral("the answer has more than one line");
    if (link.size() > UploadService::kMaxLinkLength)
        return QStringLiteral("the link is longer than %1 characters")
            .arg(UploadService::kMaxLinkLength);
    return {};
}

QString stalledText(std::chrono::milliseconds timeout)
{
    const qint64 ms = timeout.count();
    const QString span =
        ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
    return QStringLiteral("Timed out: no data moved for %1").arg(span);
}

// The answer as far as it is read: at most kMaxAnswerBytes, the rest refused.
struct Answer
{
    QByteArray body;
    bool tooLong = false;

    void take(QNetworkReply &reply)
    {
        if (!reply.isOpen())
            return; // aborted: nothing more to read
        if (tooLong) {
            reply.skip(reply.bytesAvailable());
            return;
        }
        body += reply.read(UploadService::kMaxAnswerBytes + 1 - body.size());
        if (body.size() <= UploadService::kMaxAnswerBytes)
            return;
        tooLong = true;
        body.truncate(UploadService::kMaxAnswerBytes);
        reply.skip(reply.bytesAvailable());
        // Not from inside the reply's own signal.
        QMetaObject::invokeMethod(&reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
};

} // namespace

QUrl UploadService::defaultEndpoint()
{
    return QUrl(QStringLiteral("https://catbox.moe/user/api.php"));
}

QUrl UploadService::endpointFromEnvironment()
{
    const QString configured = qEnvironmentVariable("PICTARRA_UPLOAD_URL").trimmed();
    return configured.isEmpty() ? defaultEndpoint() : QUrl(configured);
}

UploadService::UploadService()
    : UploadService(Options {})
{ }

UploadService::UploadService(Options options)
    : m_options(std::move(options))
{ }

UploadService::~UploadService() = default;

QNetworkAccessManager &UploadService::network()
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    return *m_network;
}

QCoro::Task<QString> UploadService::uploadPng(QByteArray png, std::stop_token stop)
{
    if (stop.stop_requested())
        throw UploadCancelled();
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(formField(QStringLiteral(R"(form-data; name="reqtype")"), "fileupload"));
    QHttpPart file = formField(
        QStringLiteral(R"(form-data; name="fileToUpload"; filename="%1")").arg(captureFileName()),
        png);
    file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    form->append(file);

    QNetworkRequest request(m_options.endpoint);
    // A redirect is an answer like any other that is not 200: it gives no link.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Qt restarts this timer whenever bytes go out or come in: it catches a stalled host, not
    // a slow line.
    request.setTransferTimeout(int(m_options.stallTimeout.count()));

    std::unique_ptr<QNetworkReply, DeleteLater> reply(network().post(request, form));
    form->setParent(reply.get());
    QPointer<QNetworkReply> alive(reply.get());
    auto answer = std::make_shared<Answer>();
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [answer, r = reply.get()] { answer->take(*r); });
    // request_stop() may come from anywhere on this thread: the abort, and with it the end of
    // this step, waits for the event loop.
    std::stop_callback abortOnStop(stop, [alive] {
        if (alive)
            QMetaObject::invokeMethod(alive.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    auto finished = qCoro(reply.get()).waitForFinished();
    co_await finished;
    if (!alive) {
        reply.release();
        throw UploadError("the upload was abandoned");
    }
    if (stop.stop_requested())
        throw UploadCancelled();
    answer->take(*reply); // what came with the end

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString failed =
        QStringLiteral("Exception: Upload failed (%1): ").arg(QString::number(status.toInt()));
    // Before the reply's error: refusing the rest aborted it.
    if (answer->tooLong)
        throw UploadError(
            (failed +
             QStringLiteral("the answer is longer than %1 KiB").arg(kMaxAnswerBytes / 1024))
                .toStdString());
    const QNetworkReply::NetworkError error = reply->error();
    // The only other abort is the transfer timeout, which Qt reports as "Operation canceled"
    // as if the user had asked for it.
    if (error == QNetworkReply::OperationCanceledError)
        throw UploadError(stalledText(m_options.stallTimeout).toStdString());
    if (!status.isValid() || (error != QNetworkReply::NoError && !isStatusError(error)))
        throw UploadError(reply->errorString().toStdString());

    const QString body = decodeBody(answer->body, reply->rawHeader("Content-Type"));
    const QString link = body.trimmed();
    if (status.toInt() == 200) {
        if (isHttpLink(link))
            co_return link;
        if (const QString reason = whyNotALink(link); !reason.isEmpty())
            throw UploadError((failed + reason).toStdString());
    }
    throw UploadError((failed + quoted(body)).toStdString());
}

} // namespace pictarra::app
