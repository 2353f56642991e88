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

QString stalledText(std::chrono::milliseconds timeout)
{
    const qint64 ms = timeout.count();
    const QString span =
        ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
    return QStringLiteral("Timed out: no data moved for %1").arg(span);
}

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

QCoro::Task<QString> UploadService::uploadPng(QByteArray png)
{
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
    auto finished = qCoro(reply.get()).waitForFinished();
    co_await finished;
    if (!alive) {
        reply.release();
        throw UploadError("the upload was abandoned");
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Nothing here aborts a reply: a cancelled one is the transfer timeout, which Qt reports
    // as "Operation canceled" as if the user had asked for it.
    if (error == QNetworkReply::OperationCanceledError)
        throw UploadError(stalledText(m_options.stallTimeout).toStdString());
    if (!status.isValid() || (error != QNetworkReply::NoError && !isStatusError(error)))
        throw UploadError(reply->errorString().toStdString());

    const QString body = decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
    const QString link = body.trimmed();
    if (status.toInt() == 200 && link.startsWith(QLatin1String("http")))
        co_return link;
    throw UploadError(QStringLiteral("Exception: Upload failed (%1): %2")
                          .arg(QString::number(status.toInt()), body)
                          .toStdString());
}

} // namespace pictarra::app
