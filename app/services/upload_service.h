#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

namespace pictarra::app {

// An upload that gave no link. what() is the text that follows "Upload failed: ": for an answer
// the host refused, "Exception: Upload failed (<status>): <body>"; for a transport failure (no
// network, refused connection, TLS, no bytes moving for too long) the HTTP client's own text.
class UploadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Uploads a picture to an anonymous file host and gives back its link.
class UploadService
{
public:
    static constexpr std::chrono::milliseconds kDefaultStallTimeout { 30000 };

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
    // trimmed body of a 200 answer that starts with "http". TLS certificates are verified.
    // Throws UploadError.
    QCoro::Task<QString> uploadPng(QByteArray png);

    const Options &options() const { return m_options; }

private:
    QNetworkAccessManager &network();

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace pictarra::app
