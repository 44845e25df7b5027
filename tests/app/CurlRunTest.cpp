#include "editing/CurlCommand.h"
#include "editing/RequestFile.h"
#include "message/HTTPRequest.h"
#include "support/FileHelpers.h"
#include "support/TestServer.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 30000;

// The request with its header lines sorted: curl puts a given Host line first, its own order.
QByteArrayList normalized(const QByteArray& request)
{
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return { request };
    QByteArrayList lines = request.left(end).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    std::sort(lines.begin() + 1, lines.end());
    lines.append(request.mid(end + 4));
    return lines;
}

// `pelorin --to-curl` and `--from-curl`, run as the real program.
class CurlRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dataDir = dir.filePath(u"data"_s);
    }

    struct Run
    {
        int status = -1;
        QString out, err;
    };

    // Runs program with args; the event loop keeps turning so loopback servers can answer.
    static Run start(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        Run r;
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            return r;
        }
        r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }
    Run pelorin(QStringList args) const
    {
        args = QStringList { u"--data-dir"_s, dataDir } + args;
        return start(QStringLiteral(PELORIN_BINARY), args);
    }

    QTemporaryDir dir;
    QString dataDir;
};

} // namespace

// The exported command, run by bash and the real curl, puts the bytes `--send` puts on the wire.
TEST_F(CurlRunTest, ToCurlSendsTheSameBytesAsSend)
{
    if (QStandardPaths::findExecutable(u"curl"_s).isEmpty())
        GTEST_SKIP() << "curl is not installed";
    // --send never refuses a certificate; the exported command must not either.
    TestServer plain;
    TestServer tls(TestServer::Mode::Tls, TestServer::Certificate::SelfSigned);
    for (TestServer* server : { &plain, &tls }) {
        ASSERT_TRUE(server->listen()) << server->error().toStdString();
        server->setResponse({ "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n" });
    }

    struct Case
    {
        QString method, url, headers;
        QByteArray body;
        TestServer* server;
    };
    const QList<Case> cases {
        { u"POST"_s, u"/up?a=1&amp;b='x'"_s,
          u"Content-type: application/octet-stream\r\nX-Q: it's \"$HOME\"\r\nCookie: gone=1"_s,
          QByteArray("\x00\x01\xff\xfe\r\nPNG\x89", 9), &plain },
        { u"GET"_s, u"/plain"_s, u"Accept: */*\r\nUser-Agent: Pelorin"_s, {}, &plain },
        { u"PUT"_s, u"/tls"_s, u"Accept: */*"_s, "x=1", &tls },
    };
    for (const Case& c : cases) {
        TestServer& server = *c.server;
        const int connections = server.connectionCount();
        HTTPRequest request;
        request.Server = u"127.0.0.1"_s;
        request.Port = server.portText();
        request.Secure = &server == &tls;
        request.setMethod(c.method);
        request.setURL(c.url);
        request.HTTPver = u"HTTP/1.1"_s;
        request.Header = c.headers;
        request.Body.setContents(c.body, u"[binary]"_s);
        const QString file = dir.filePath(u"r.phr"_s);
        ASSERT_TRUE(SaveRequestFile(request, file));

        const Run sent = pelorin({ u"--send"_s, file });
        ASSERT_EQ(sent.status, 0) << sent.err.toStdString();
        const QByteArray bySend = server.received();

        const Run exported = pelorin({ u"--to-curl"_s, file });
        ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
        const Run curl
            = start(u"bash"_s, { u"-c"_s, exported.out.trimmed() + u" -s -o /dev/null"_s });
        ASSERT_EQ(curl.status, 0) << exported.out.toStdString() << curl.err.toStdString();
        ASSERT_EQ(server.connectionCount(), connections + 2) << "curl never connected";
        EXPECT_EQ(normalized(server.received()), normalized(bySend)) << exported.out.toStdString();
    }

    EXPECT_EQ(pelorin({ u"--to-curl"_s, dir.filePath(u"missing.phr"_s) }).status, 2);
}

TEST_F(CurlRunTest, FromCurlSavesARequestFileThatExportsTheSameCommand)
{
    const QString upload = dir.filePath(u"pic.png"_s);
    ASSERT_TRUE(FileHelpers::writeFile(upload, QByteArray("\x89PNG\r\n\x1a\n\x00\xff", 10)));
    const QString saved = dir.filePath(u"from.phr"_s);
    const Run made
        = pelorin({ u"--from-curl"_s,
                    u"curl 'http://localhost:8080/api/items?x=1' -H 'Authorization: Bearer t' "
                    "-F 'title=A \"quoted\" one' -F 'file=@"_s
                        + upload + u"' --max-time 5 --proxy http://p:1"_s,
                    u"--save"_s, saved });
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_TRUE(made.err.contains(u"The proxy is not kept in the request; send with --proxy "
                                  "http://p:1"_s))
        << made.err.toStdString();
    EXPECT_TRUE(made.err.contains(u"--max-time"_s)) << made.err.toStdString();

    HTTPRequest request;
    ASSERT_TRUE(LoadRequestFile(saved, request));
    EXPECT_EQ(request.Server, u"localhost"_s);
    EXPECT_EQ(request.Port, u"8080"_s);
    EXPECT_EQ(request.Method(), u"POST"_s);
    EXPECT_EQ(request.URL(), u"/api/items?x=1"_s);
    EXPECT_TRUE(request.Header.contains(u"Authorization: Bearer t"_s));
    EXPECT_TRUE(request.Header.contains(u"Host: localhost:8080"_s));
    EXPECT_TRUE(request.Header.contains(u"Content-type: multipart/form-data; boundary="_s));
    EXPECT_TRUE(request.Body.ContentBytes().contains(QByteArray("\x89PNG\r\n\x1a\n\x00\xff", 10)));

    // Exported again and read back, the command describes the same request.
    const Run exported = pelorin({ u"--to-curl"_s, saved });
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    const CurlRequest back = ParseCurlCommand(exported.out);
    ASSERT_TRUE(back) << back.error.toStdString();
    EXPECT_EQ(back.method, u"POST"_s);
    EXPECT_EQ(back.server, u"localhost"_s);
    EXPECT_EQ(back.url, u"/api/items?x=1"_s);
    // A lone --data-binary @file is read back as a body from that file.
    EXPECT_EQ(FileHelpers::readFile(back.bodyFile), request.Body.ContentBytes());
    EXPECT_TRUE(back.proxy.isEmpty());

    // The saved proxy goes along, its credentials and bypass list as curl takes them.
    ASSERT_TRUE(FileHelpers::writeFile(
        dataDir + u"/pelorinuser.xml"_s,
        "<userdata><cookies/><history/>"
        "<proxy mode=\"url\" url=\"http://ann:p%20w@gate:3128\" noproxy=\"\"/></userdata>"));
    const CurlRequest proxied = ParseCurlCommand(pelorin({ u"--to-curl"_s, saved }).out);
    EXPECT_EQ(proxied.proxy, u"http://gate:3128"_s);
    EXPECT_EQ(proxied.proxyUser, u"ann:p w"_s);
    EXPECT_EQ(proxied.noProxy, u""_s);

    const Run bad = pelorin({ u"--from-curl"_s, u"curl 'http://x/"_s, u"--save"_s, saved });
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains(u"Unterminated"_s)) << bad.err.toStdString();
    EXPECT_EQ(pelorin({ u"--from-curl"_s, u"curl http://x/"_s }).status, 2) << "--save is needed";
}

// A command's client certificate is kept for its target and exported with the target's requests.
TEST_F(CurlRunTest, ClientCertificateOptionsTravelThroughTheUserData)
{
    const QString saved = dir.filePath(u"mtls.phr"_s);
    const Run made = pelorin({ u"--from-curl"_s,
                               u"curl https://API.test:8443/x -E 'id\\:1.p12:secret' "
                               "--cert-type P12 --cacert /c/ca.pem"_s,
                               u"--save"_s, saved });
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_TRUE(made.err.contains(u"kept for api.test:8443; the passphrase is not"_s))
        << made.err.toStdString();
    EXPECT_FALSE(FileHelpers::readFile(dataDir + u"/pelorinuser.xml"_s).contains("secret"));

    const Run exported = pelorin({ u"--to-curl"_s, saved });
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    const CurlRequest back = ParseCurlCommand(exported.out);
    ASSERT_TRUE(back) << back.error.toStdString();
    EXPECT_EQ(back.tls.cert, QDir::current().absoluteFilePath(u"id:1.p12"_s));
    EXPECT_EQ(back.tls.certType, u"P12"_s);
    EXPECT_EQ(back.tls.caFile, u"/c/ca.pem"_s);
    EXPECT_FALSE(back.tls.passphrase);
}
