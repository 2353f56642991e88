#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <stop_token>

class QNetworkAccessManager;

namespace pictarra::app {

// An upload that gave no link. what() is the text that follows "Upload failed: ": for an answer
// that is not a link, "Exception: Upload failed (<status>): " and the body, or a short reason
// when the body cannot be shown as it is; for a transport failure (no network, refused
// connection, TLS, no bytes moving for too long) the HTTP client's own text.
class UploadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The caller asked for the upload to stop; the request was aborted.
class UploadCancelled : public UploadError
{
public:
    UploadCancelled()
        : UploadError("the upload was cancelled")
    { }
};

// Uploads a picture to an anonymous file host and gives back its link.
class UploadService
{
public:
    static constexpr std::chrono::milliseconds kDefaultStallTimeout { 30000 };
    // More of an answer than this is not read: a link is far shorter.
    static constexpr qsizetype kMaxAnswerBytes = 64 * 1024;
    static constexpr qsizetype kMaxLinkLength = 2048;
    // An answer that is not a link is quoted in the message up to this many characters.
    static constexpr qsizetype kMaxQuotedAnswer = 200;

    // The host's form: POST multipart/form-data, reqtype=fileupload, fileToUpload=<file>.
    static QUrl defaultEndpoint();
    // PICTARRA_UPLOAD_URL when it is set and not empty (the user's own instance, or a test's
    // local server), the default endpoint otherwise.
    static QUrl endpointFromEnvironment();

    struct Options
    {
        QUrl endpoint = endpointFromEnvironment();
        // An upload is given up once no bytes have moved either way for this long.
        std::chrono::milliseconds stallTimeout = kDefaultStallTimeout;
    };

    UploadService();
    explicit UploadService(Options options);
    ~UploadService();

    // Sends `png` as "pictarra_<ms>.png" (the clock read now) and resolves to the link: the
    // body of a 200 answer that, white space trimmed, is one line of at most kMaxLinkLength
    // characters holding an http or https URL. TLS certificates are verified. A stop requested
    // through `stop` aborts the request (UploadCancelled). Throws UploadError.
    QCoro::Task<QString> uploadPng(QByteArray png, std::stop_token stop = {});

    const Options &options() const { return m_options; }

private:
    QNetworkAccessManager &network();

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace pictarra::app
