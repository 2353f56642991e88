// Uploads against a real HTTP server on 127.0.0.1 that checks the multipart form byte for byte
// and answers as a file host does, badly, slowly or not at all.
#include "app/services/png_encoder.h"
#include "app/services/upload_service.h"
#include "tests/support/await_outcome.h"
#include "tests/support/local_http_server.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pictarra::app::UploadCancelled;
using pictarra::app::UploadService;
using pictarra::testing::HttpAnswer;
using pictarra::testing::HttpRequest;
using pictarra::testing::LocalHttpServer;
using pictarra::testing::waitForOutcome;

namespace {

struct FormPart
{
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Splits a multipart/form-data body by the boundary its Content-Type names.
std::optional<std::vector<FormPart>> formParts(const HttpRequest &request)
{
    // Accepts the boundary with or without quotes: boundary=abc and boundary="abc" both capture
    // abc, which gives the delimiter --abc.
    static const QRegularExpression boundaryPattern(
        QStringLiteral(R"re(^multipart/form-data;\s*boundary="?([^";]+)"?$)re"));
    const QRegularExpressionMatch match =
        boundaryPattern.match(QString::fromLatin1(request.headers.value("content-type")));
    if (!match.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    std::vector<FormPart> parts;
    // At the top of each round `at` stands on a delimiter. Two dashes behind it end the form, a
    // line break opens a part, and anything else makes the whole form invalid.
    qsizetype at = request.body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (request.body.mid(at, 2) == "--")
            return parts; // the closing delimiter
        if (request.body.mid(at, 2) != "\r\n")
            return std::nullopt;
        // With the boundary abc and the body "--abc\r\nN: v\r\n\r\nhi\r\n--abc--", `at` is 5 here,
        // the head ends at 11 and the line break before the next delimiter is at 17. The part's
        // body is then the 17 - 11 - 4 = 2 bytes from 15, "hi".
        const qsizetype headEnd = request.body.indexOf("\r\n\r\n", at);
        // The line break before a delimiter belongs to the delimiter, not to the body. A file may
        // contain line breaks of its own; only one followed by the delimiter ends the part.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, headEnd);
        if (headEnd < 0 || next < 0)
            return std::nullopt;
        FormPart part;
        // Splitting at '\n' leaves a '\r' at the end of the lines, which trimmed() takes off. A
        // line with no name before a colon is dropped.
        for (const QByteArray &line : request.body.mid(at + 2, headEnd - at - 2).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                part.headers.insert(line.left(colon).trimmed().toLower(),
                                    line.mid(colon + 1).trimmed());
        }
        part.body = request.body.mid(headEnd + 4, next - headEnd - 4);
        parts.push_back(part);
        at = next + 2;
    }
    // Reached only if the body has no delimiter at all, as a round either returns or moves on to a
    // delimiter it has found.
    return std::nullopt;
}

QByteArray smallPng()
{
    // The channels stay within 255 at this size: at most 63 * 4 = 252, 39 * 6 = 234 and 63 * 3 =
    // 189. A larger image would need smaller factors.
    QImage image(64, 40, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 6, (x ^ y) * 3));
    return pictarra::app::encodePng(image);
}

// The request the host's form expects, with the file the upload was given.
void expectUploadForm(const HttpRequest &request, const QByteArray &png, qint64 from, qint64 to)
{
    // The ASSERTs in here end only this helper, so the calling test still goes on to check the
    // outcome.
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/user/api.php");
    const auto parts = formParts(request);
    ASSERT_TRUE(parts) << "not a multipart form: " << request.headers.value("content-type").data();
    ASSERT_EQ(parts->size(), 2u);

    EXPECT_EQ((*parts)[0].headers.value("content-disposition"), R"(form-data; name="reqtype")");
    EXPECT_EQ((*parts)[0].body, "fileupload");

    static const QRegularExpression file(
        QStringLiteral(R"(^form-data; name="fileToUpload"; filename="pictarra_(\d+)\.png"$)"));
    const QRegularExpressionMatch match =
        file.match(QString::fromLatin1((*parts)[1].headers.value("content-disposition")));
    ASSERT_TRUE(match.hasMatch()) << (*parts)[1].headers.value("content-disposition").data();
    // The digits are milliseconds and have to lie between the clock readings taken around the
    // upload, which shows that the name was made for this upload and not earlier.
    const qint64 ms = match.captured(1).toLongLong();
    EXPECT_GE(ms, from);
    EXPECT_LE(ms, to);
    EXPECT_EQ((*parts)[1].headers.value("content-type"), "application/octet-stream");
    EXPECT_EQ((*parts)[1].body, png);
}

struct Answered
{
    pictarra::testing::Outcome<QString> outcome;
    qint64 from = 0;
    qint64 to = 0;
};

// A link to the host's files whose whole text is `length` characters long.
std::string linkOfLength(size_t length)
{
    // The start has 27 characters, so a length of 2048 adds 2021 times 'a'. The length must not be
    // below 27: the subtraction is unsigned and would wrap to a huge count.
    const std::string start = "https://files.example.test/";
    return start + std::string(length - start.size(), 'a');
}

// A global rather than a temporary: the table of cases keeps only the c_str() pointer, which has
// to stay valid until the tests have run. The same holds for the error page.
const std::string kLongestLink = linkOfLength(2048);
// The first 200 characters of the page remain, followed by the three UTF-8 bytes of one ellipsis
// character.
const std::string kCutErrorPage =
    "Exception: Upload failed (503): " + std::string(200, 'x') + "\xE2\x80\xA6";

Answered upload(UploadService &service, const QByteArray &png)
{
    Answered answered;
    // Read before uploadPng() is called and again after the outcome, so that the time in the file
    // name must fall between the two readings.
    answered.from = QDateTime::currentMSecsSinceEpoch();
    answered.outcome = waitForOutcome(service.uploadPng(png));
    answered.to = QDateTime::currentMSecsSinceEpoch();
    return answered;
}

// Each row sets exactly one of `link` and `error`; the null one tells the test which outcome to
// expect. The error is compared with the whole errorText().
struct AnswerCase
{
    const char *name;
    HttpAnswer answer;
    const char *link; // or null
    const char *error; // what follows "Upload failed: ", or null
};

// Names the case in test listings instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class UploadAnswers : public ::testing::TestWithParam<AnswerCase>
{
};

} // namespace

TEST_P(UploadAnswers, TheHostsAnswerGivesTheLinkOrTheMessage)
{
    const AnswerCase &c = GetParam();
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.setAnswer(c.answer);
    UploadService service({ server.url(QStringLiteral("/user/api.php")), 5s });
    const QByteArray png = smallPng();

    const Answered answered = upload(service, png);

    // One request exactly, for the error answers too: a failed upload must not be sent again.
    ASSERT_EQ(server.requests.size(), 1u);
    expectUploadForm(server.requests.front(), png, answered.from, answered.to);
    if (c.link) {
        ASSERT_TRUE(answered.outcome.value) << answered.outcome.errorText().toStdString();
        EXPECT_EQ(*answered.outcome.value, QString::fromUtf8(c.link));
    } else {
        EXPECT_FALSE(answered.outcome.value);
        EXPECT_EQ(answered.outcome.errorText(), QString::fromUtf8(c.error));
    }
}

// Only status 200 can give a link; with 201 even a valid link ends up in the message. Without a
// charset the bytes C3 9F are read as two Latin-1 characters, which the expected text spells in
// UTF-8 as C3 83 C2 9F. The link's limit is tested from both sides: 2048 characters pass, even
// with a line break behind them, and 2049 fail. At 64 * 1024 + 1 bytes the message is about the
// size of the answer and no longer about the link.
INSTANTIATE_TEST_SUITE_P(
    Answers, UploadAnswers,
    ::testing::Values(
        AnswerCase { "LinkWithWhiteSpace",
                     { 200, "OK", {}, "  https://files.example.test/a1b2c3.png\n" },
                     "https://files.example.test/a1b2c3.png",
                     nullptr },
        AnswerCase { "BodyError",
                     { 200, "OK", {}, "error" },
                     nullptr,
                     "Exception: Upload failed (200): error" },
        AnswerCase { "ServerErrorBodyUntrimmed",
                     { 500, "Internal Server Error", {}, "Internal Server Error\n" },
                     nullptr,
                     "Exception: Upload failed (500): Internal Server Error\n" },
        AnswerCase { "NotFound",
                     { 404, "Not Found", {}, "nope" },
                     nullptr,
                     "Exception: Upload failed (404): nope" },
        AnswerCase { "BadRequest",
                     { 400, "Bad Request", {}, "No input file(s)" },
                     nullptr,
                     "Exception: Upload failed (400): No input file(s)" },
        AnswerCase { "LinkButNot200",
                     { 201, "Created", {}, "https://files.example.test/x" },
                     nullptr,
                     "Exception: Upload failed (201): https://files.example.test/x" },
        AnswerCase { "RedirectIsNotFollowed",
                     { 302, "Found", { { "Location", "http://127.0.0.1:9/elsewhere" } }, "moved" },
                     nullptr,
                     "Exception: Upload failed (302): moved" },
        AnswerCase {
            "EmptyBody", { 200, "OK", {}, "" }, nullptr, "Exception: Upload failed (200): " },
        AnswerCase { "CharsetNamed",
                     { 200,
                       "OK",
                       { { "Content-Type", "text/plain; charset=utf-8" } },
                       "Fehler: Datei zu gro\xC3\x9F" },
                     nullptr,
                     "Exception: Upload failed (200): Fehler: Datei zu groß" },
        AnswerCase { "NoCharsetMeansLatin1",
                     { 200, "OK", { { "Content-Type", "text/plain" } }, "gro\xC3\x9F" },
                     nullptr,
                     "Exception: Upload failed (200): gro\xC3\x83\xC2\x9F" },
        // Only one line that is an http(s) URL of at most 2,048 characters is a link.
        AnswerCase { "HttpsLinkOfTheLongestLength",
                     { 200, "OK", {}, QByteArray::fromStdString(kLongestLink + "\r\n") },
                     kLongestLink.c_str(),
                     nullptr },
        AnswerCase { "PlainHttpLink",
                     { 200, "OK", {}, "http://files.example.test/p.png" },
                     "http://files.example.test/p.png",
                     nullptr },
        AnswerCase { "LinkOneCharacterTooLong",
                     { 200, "OK", {}, QByteArray::fromStdString(linkOfLength(2049)) },
                     nullptr,
                     "Exception: Upload failed (200): the link is longer than 2048 characters" },
        AnswerCase { "TwoMegabytesStartingWithALink",
                     { 200, "OK", {}, QByteArray::fromStdString(linkOfLength(2 * 1024 * 1024)) },
                     nullptr,
                     "Exception: Upload failed (200): the answer is longer than 64 KiB" },
        AnswerCase { "OneByteOver64KiB",
                     { 200, "OK", {}, QByteArray::fromStdString(linkOfLength(64 * 1024 + 1)) },
                     nullptr,
                     "Exception: Upload failed (200): the answer is longer than 64 KiB" },
        AnswerCase { "SeveralLines",
                     { 200,
                       "OK",
                       {},
                       "https://files.example.test/a.png\nhttps://evil.example.test/b.png\n" },
                     nullptr,
                     "Exception: Upload failed (200): the answer has more than one line" },
        AnswerCase { "LinkThenWords",
                     { 200, "OK", {}, "https://files.example.test/a.png is ready" },
                     nullptr,
                     "Exception: Upload failed (200): https://files.example.test/a.png is ready" },
        AnswerCase { "HttpButNoHost",
                     { 200, "OK", {}, "https://" },
                     nullptr,
                     "Exception: Upload failed (200): https://" },
        AnswerCase { "WordStartingWithHttp",
                     { 200, "OK", {}, "httpd says no" },
                     nullptr,
                     "Exception: Upload failed (200): httpd says no" },
        AnswerCase { "LongErrorPageIsCut",
                     { 503, "Service Unavailable", {}, QByteArray(5000, 'x') },
                     nullptr,
                     kCutErrorPage.c_str() }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Upload, AStopRequestedMidwayAbortsTheRequest)
{
    struct Case
    {
        const char *name;
        LocalHttpServer::Behaviour behaviour;
    };
    // Stopped while the host says nothing yet, and while its link is still arriving.
    for (const Case &c : { Case { "silent host", LocalHttpServer::Behaviour::stall },
                           Case { "link arriving", LocalHttpServer::Behaviour::trickle } }) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        // The link has 35 characters; at one every 200 ms it takes about 7 s, so the stop comes
        // well before it is complete.
        server.setAnswer({ 200, "OK", {}, "https://files.example.test/late.png" }, c.behaviour,
                         200ms);
        // Far longer than the test should run, so that the stop and not the timeout ends the
        // upload.
        UploadService service({ server.url(QStringLiteral("/user/api.php")), 30s });
        std::stop_source stop;
        QCoro::Task<QString> uploading = service.uploadPng(smallPng(), stop.get_token());
        // Makes sure the server has the request; an earlier stop would test the case at the end
        // instead.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests.empty(); }, 5000));
        stop.request_stop();
        // The task is handed over only now: it had to be kept alive while the test waited for the
        // request and asked for the stop.
        const auto outcome = waitForOutcome(std::move(uploading));
        EXPECT_FALSE(outcome.value);
        EXPECT_EQ(outcome.errorText(), QStringLiteral("the upload was cancelled"));
        ASSERT_EQ(server.requests.size(), 1u);
        // The server learns of the closed connection through the event loop, so the count is
        // polled rather than read once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.abandoned == 1; }, 5000))
            << "the connection was not closed";
    }

    // A stop that came before the upload started sends nothing.
    LocalHttpServer server;
    UploadService service({ server.url(QStringLiteral("/user/api.php")), 30s });
    std::stop_source stop;
    stop.request_stop();
    const auto outcome = waitForOutcome(service.uploadPng(smallPng(), stop.get_token()));
    EXPECT_EQ(outcome.errorText(), QStringLiteral("the upload was cancelled"));
    // Gives a connection opened by mistake time to reach the server, so that the zero below means
    // something.
    QTest::qWait(50);
    EXPECT_EQ(server.connections, 0);
}

TEST(Upload, RefusedConnectionGivesTheClientsErrorText)
{
    QUrl url;
    {
        // The server lives only for this block. What remains is the address of a port that was
        // just in use and has no listener any more, so the connection is refused at once instead
        // of timing out.
        LocalHttpServer closed;
        ASSERT_TRUE(closed.isListening());
        url = closed.url(QStringLiteral("/user/api.php"));
    }
    UploadService service({ url, 5s });
    const Answered answered = upload(service, smallPng());
    EXPECT_FALSE(answered.outcome.value);
    EXPECT_EQ(answered.outcome.errorText(), QStringLiteral("Connection refused"));
}

TEST(Upload, AHostThatStallsIsGivenUpAfterTheTimeout)
{
    struct Stall
    {
        const char *name;
        LocalHttpServer::Behaviour behaviour;
        QByteArray file;
    };
    // Silent after the whole request; and one that stops taking the request half-way (more
    // than the kernel's socket buffers hold).
    for (const Stall &stall :
         { Stall { "no answer", LocalHttpServer::Behaviour::stall, smallPng() },
           Stall { "stops reading", LocalHttpServer::Behaviour::stallReading,
                   QByteArray(48 * 1024 * 1024, 'x') } }) {
        SCOPED_TRACE(stall.name);
        LocalHttpServer server;
        server.setAnswer({}, stall.behaviour);
        // Short, as each case waits it out in full; the number reappears in the expected message.
        UploadService service({ server.url(QStringLiteral("/user/api.php")), 400ms });
        const Answered answered = upload(service, stall.file);

        // Counts connections and not requests, since in the second case the request is never read
        // to its end. One connection also means no second attempt after the timeout.
        EXPECT_EQ(server.connections, 1);
        EXPECT_FALSE(answered.outcome.value);
        EXPECT_EQ(answered.outcome.errorText(),
                  QStringLiteral("Timed out: no data moved for 400 ms"));
    }
}

TEST(Upload, ASlowButMovingAnswerIsNotCutOff)
{
    // 40 bytes, one every 60 ms: 2.4 s in all, never 1 s without a byte.
    const QByteArray link = "https://files.example.test/0123456789.png";
    LocalHttpServer server;
    server.setAnswer({ 200, "OK", {}, link }, LocalHttpServer::Behaviour::trickle, 60ms);
    // The whole answer takes longer than this timeout, so the upload succeeds only if arriving
    // bytes start the count anew; a limit on the total time would fail here.
    UploadService service({ server.url(QStringLiteral("/user/api.php")), 1000ms });
    const Answered answered = upload(service, smallPng());
    ASSERT_TRUE(answered.outcome.value) << answered.outcome.errorText().toStdString();
    EXPECT_EQ(*answered.outcome.value, QString::fromLatin1(link));
}

TEST(Upload, AnUntrustedCertificateIsRefused)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    ASSERT_FALSE(openssl.isEmpty()) << "openssl makes the test's certificate";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess makeCertificate;
    makeCertificate.setStandardOutputFile(QProcess::nullDevice());
    makeCertificate.setStandardErrorFile(QProcess::nullDevice());
    makeCertificate.start(
        openssl,
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
          QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
          QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
          QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
          QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert });
    ASSERT_TRUE(makeCertificate.waitForFinished(60000));
    ASSERT_EQ(makeCertificate.exitCode(), 0);
    QFile certFile(cert), keyFile(key);
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    LocalHttpServer server(
        std::pair { QSslCertificate(certFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa) });
    ASSERT_TRUE(server.isListening());
    server.setAnswer({ 200, "OK", {}, "https://files.example.test/x.png" });

    UploadService service({ server.url(QStringLiteral("/user/api.php")), 5s });
    const Answered answered = upload(service, smallPng());
    EXPECT_FALSE(answered.outcome.value) << "a self-signed certificate was trusted";
    EXPECT_TRUE(answered.outcome.errorText().contains(QLatin1String("SSL"), Qt::CaseInsensitive))
        << answered.outcome.errorText().toStdString();
    // The refusal has to come during the TLS handshake, before any of the HTTP request is sent.
    EXPECT_TRUE(server.requests.empty()) << "the picture went to an unverified host";
}

TEST(Upload, EndpointIsTheHostsUnlessTheEnvironmentNamesAnother)
{
    // The environment belongs to the whole process, so the old value is put back at the end for
    // the tests that follow. The checks are EXPECTs because a failed ASSERT would return before
    // that. A null array means the variable was not set, which is not the same as set but empty.
    const QByteArray saved = qgetenv("PICTARRA_UPLOAD_URL");
    qunsetenv("PICTARRA_UPLOAD_URL");
    EXPECT_EQ(UploadService::endpointFromEnvironment(),
              QUrl(QStringLiteral("https://catbox.moe/user/api.php")));
    // Set but empty counts as not set, so it gives the default and not an empty URL.
    qputenv("PICTARRA_UPLOAD_URL", "");
    EXPECT_EQ(UploadService::endpointFromEnvironment(), UploadService::defaultEndpoint());
    qputenv("PICTARRA_UPLOAD_URL", "http://127.0.0.1:8080/user/api.php");
    EXPECT_EQ(UploadService::endpointFromEnvironment(),
              QUrl(QStringLiteral("http://127.0.0.1:8080/user/api.php")));
    // A service made without options takes its endpoint from the environment, which at this point
    // still names the local address.
    EXPECT_EQ(UploadService().options().endpoint, UploadService::endpointFromEnvironment());
    EXPECT_EQ(UploadService().options().stallTimeout, 30s);
    if (saved.isNull())
        qunsetenv("PICTARRA_UPLOAD_URL");
    else
        qputenv("PICTARRA_UPLOAD_URL", saved);
}
