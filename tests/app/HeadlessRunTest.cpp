#include "editing/RequestFile.h"
#include "message/HTTPRequest.h"
#include "persistence/XmlDocument.h"
#include "support/NginxServer.h"
#include "support/ProxyProcess.h"
#include "support/TestServer.h"
#include "support/TimingLine.h"
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

struct RunResult
{
    int status = -1;
    QByteArray out;
    QString err;
};

// Real runs of `pelorin --send` against a real nginx, each with its own data folder.
class HeadlessRunTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        nginx = new NginxServer;
        startError = nginx->start() ? QString() : nginx->error();
    }
    static void TearDownTestSuite()
    {
        delete nginx;
        nginx = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        ASSERT_TRUE(dir.isValid());
        dataDir = dir.filePath(u"data"_s);
    }

    QString requestFile(const QString& url, bool secure = false, const QString& name = {},
                        const QString& headers = u"Accept: */*\r\n"_s)
    {
        HTTPRequest r;
        r.Server = secure ? u"localhost"_s : u"127.0.0.1"_s;
        r.Port = QString::number(secure ? nginx->tlsPort() : nginx->port());
        r.Secure = secure;
        r.setMethod(u"GET"_s);
        r.setURL(url);
        r.HTTPver = u"HTTP/1.1"_s;
        r.Header = headers;
        const QString path
            = dir.filePath((name.isEmpty() ? QString::number(++files) : name) + u".phr"_s);
        EXPECT_TRUE(SaveRequestFile(r, path));
        return path;
    }

    RunResult run(QStringList args)
    {
        args.prepend(dataDir);
        args.prepend(u"--data-dir"_s);
        QProcess process;
        process.start(QStringLiteral(PELORIN_BINARY), args);
        EXPECT_TRUE(process.waitForFinished(60000)) << "pelorin did not finish";
        RunResult r;
        r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput();
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    // A request file for GET / on a loopback port (a test server, or one that never answers).
    QString silentFile(quint16 port, bool secure, const QString& name)
    {
        HTTPRequest r;
        r.Server = u"127.0.0.1"_s;
        r.Port = QString::number(port);
        r.Secure = secure;
        r.setMethod(u"GET"_s);
        r.setURL(u"/"_s);
        r.HTTPver = u"HTTP/1.1"_s;
        const QString path = dir.filePath(name + u".phr"_s);
        EXPECT_TRUE(SaveRequestFile(r, path));
        return path;
    }

    // Like run, but the test's event loop turns meanwhile, so a TestServer can answer.
    RunResult runServing(QStringList args)
    {
        args.prepend(dataDir);
        args.prepend(u"--data-dir"_s);
        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(PELORIN_BINARY), args);
        EXPECT_TRUE(finished.wait(60000)) << "pelorin did not finish";
        RunResult r;
        r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput();
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    QByteArray userData() const
    {
        QFile f(dataDir + u"/pelorinuser.xml"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QByteArray bodyOf(const QByteArray& response)
    {
        const qsizetype end = response.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : response.mid(end + 4);
    }

    static inline NginxServer* nginx = nullptr;
    static inline QString startError;
    QTemporaryDir dir;
    QString dataDir;
    int files = 0;
};

} // namespace

TEST_F(HeadlessRunTest, SendsAFileLikeTheSendButtonAndKeepsTheResponseExact)
{
    const RunResult r = run({ u"--send"_s, requestFile(u"/large.bin"_s) });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(r.out.contains(
        QByteArray("\r\nContent-Length: " + QByteArray::number(NginxServer::largeSize()))));
    EXPECT_TRUE(bodyOf(r.out) == nginx->file(u"/large.bin"_s)) << "body differs from the file";

    const QStringList log = r.err.split(u'\n');
    for (const QString& line :
         { u"Preparing request"_s, u"[AUTO SETTINGS]"_s, u"Sending request..."_s, u"Done"_s,
           u"Processing response..."_s, u"History item added"_s })
        EXPECT_TRUE(log.contains(line)) << "missing log line: " << line.toStdString();
    EXPECT_TRUE(r.err.contains(u"Data chunk received ("_s));
    EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [](const QString& line) {
        return bool(IsTimingLine(line, false));
    })) << "no timing line";

    // What nginx saw is the request the window builds: Host and Connection set automatically.
    EXPECT_EQ(nginx->accessLog().last().contains(u"\"GET /large.bin HTTP/1.1\" 200"_s), true);
    XmlDocument saved;
    ASSERT_TRUE(saved.loadXML(userData()));
    EXPECT_FALSE(saved
                     .selectSingleNode(
                         u"userdata/history/server[@name='127.0.0.1']/request[url='/large.bin']"_s)
                     .isNull());
}

TEST_F(HeadlessRunTest, ChunkedAndTlsResponsesArriveUndecoded)
{
    const RunResult r = run(
        { u"--send"_s, requestFile(u"/chunked/text.txt"_s), requestFile(u"/target.html"_s, true) });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\r\nTransfer-Encoding: chunked\r\n"));
    // The chunk framing stays in the bytes written out.
    EXPECT_TRUE(r.out.contains("\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(r.out.contains("line 1999 of a text NGINX sends in chunks\n"));
    EXPECT_TRUE(r.out.endsWith(nginx->file(u"/target.html"_s)));
    EXPECT_TRUE(r.err.contains(u"[ == Certificate info == ]"_s));
    EXPECT_TRUE(r.err.contains(u"<Subject:> "_s));
}

TEST_F(HeadlessRunTest, RedirectsAreDeclinedUnlessFollowed)
{
    const QString relative = requestFile(u"/redirect-relative"_s);
    RunResult r = run({ u"--send"_s, relative });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 302 "));
    EXPECT_FALSE(r.out.contains("target</body>"));
    EXPECT_TRUE(r.err.contains(u"30x response code, checking if \"location\" header is present"_s));

    r = run(
        { u"--send"_s, relative, requestFile(u"/redirect-absolute"_s), u"--follow-redirects"_s });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("HTTP/1.1 302 "), 2);
    EXPECT_EQ(r.out.count("HTTP/1.1 200 OK"), 2);
    EXPECT_EQ(r.out.count("target</body>"), 2);
    const QStringList lines = nginx->accessLog();
    EXPECT_TRUE(lines.last().contains(u"\"GET /target.html HTTP/1.1\" 200"_s));

    r = run({ u"--send"_s, requestFile(u"/redirect-loop"_s), u"--follow-redirects"_s });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.count("HTTP/1.1 302 "), 21);
    EXPECT_TRUE(r.err.contains(u"stopped after 20 redirects"_s));
}

TEST_F(HeadlessRunTest, PersistentCookiesAreStoredAndSentByTheNextRun)
{
    RunResult r = run({ u"--send"_s, requestFile(u"/cookies"_s) });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"Storing cookie 'persist'"_s));
    EXPECT_FALSE(r.err.contains(u"Storing cookie 'session'"_s));
    EXPECT_TRUE(userData().contains("name=\"persist\""));
    EXPECT_FALSE(userData().contains("name=\"session\""));

    r = run({ u"--send"_s, requestFile(u"/echo-cookie"_s) });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(bodyOf(r.out), "cookie=[persist=abc]\n");
}

TEST_F(HeadlessRunTest, StoredCookiesPastTheirDateOrSecureOverPlainAreNotSent)
{
    ASSERT_TRUE(QDir().mkpath(dataDir));
    QFile file(dataDir + u"/pelorinuser.xml"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto cookie
        = [](const char* name, const char* value, const char* year, bool secure) -> QByteArray {
        return QByteArray("<cookie name=\"") + name + "\" value=\"" + value
            + "\" path=\"/\" expires=\"Mon, 01 Jan " + year + " 00:00:00 GMT\" block=\"False\" "
            + "secure=\"" + (secure ? "True" : "False") + "\"/>";
    };
    file.write("<userdata><cookies><server name=\"127.0.0.1\">"
               + cookie("stale", "s1", "2001", false) + cookie("fresh", "f1", "2031", false)
               + cookie("tok", "secret", "2031", true) + cookie("pub", "p1", "2031", false)
               + "</server><server name=\"localhost\">" + cookie("tok", "secret", "2031", true)
               + "</server></cookies><history/></userdata>");
    file.close();

    RunResult r = run({ u"--send"_s, requestFile(u"/echo-cookie"_s) });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(bodyOf(r.out), "cookie=[fresh=f1;pub=p1]\n");
    EXPECT_EQ(r.err.count(u"Deleting stored cookie 'stale' (expired)"_s), 1);
    EXPECT_TRUE(r.err.contains(u"Cookie 'tok' is secure; not sent over a plain connection"_s));
    EXPECT_FALSE(userData().contains("name=\"stale\""));
    EXPECT_TRUE(userData().contains("name=\"fresh\""));

    r = run({ u"--send"_s, requestFile(u"/echo-cookie"_s, true) });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(bodyOf(r.out), "cookie=[tok=secret]\n");
}

TEST_F(HeadlessRunTest, HeadsWhoseLinesEndInBareLineFeedsAreRead)
{
    TestServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    const QByteArray lfOnly
        = "HTTP/1.1 200 OK\nSet-Cookie: lf=1; Max-Age=3600\nContent-Length: 2\n\nok";
    server.setResponse({ lfOnly });
    RunResult r = runServing({ u"--send"_s, silentFile(server.port(), false, u"lf"_s) });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, lfOnly);
    EXPECT_TRUE(r.err.contains(u"Storing cookie 'lf'"_s));
    EXPECT_TRUE(r.err.contains(u"History item added"_s));

    // A 303 without a reason phrase turns the POST into a GET of the location.
    server.setResponse({ "HTTP/1.1 303\nLocation: http://127.0.0.1:"
                         + QByteArray::number(nginx->port()) + "/target.html\r\n\nignored" });
    HTTPRequest post;
    post.Server = u"127.0.0.1"_s;
    post.Port = server.portText();
    post.setMethod(u"POST"_s);
    post.setURL(u"/form"_s);
    post.HTTPver = u"HTTP/1.1"_s;
    post.Body.setContents(u"a=1"_s);
    const QString postFile = dir.filePath(u"post.phr"_s);
    ASSERT_TRUE(SaveRequestFile(post, postFile));
    r = runServing({ u"--send"_s, postFile, u"--follow-redirects"_s });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(nginx->accessLog().last().contains(u"\"GET /target.html HTTP/1.1\" 200"_s));
}

TEST_F(HeadlessRunTest, BodyGoesOnTheWireByteForByte)
{
    TestServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    server.setResponse({ "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n" });
    HTTPRequest r;
    r.Server = u"127.0.0.1"_s;
    r.Port = server.portText();
    r.setMethod(u"POST"_s);
    r.setURL(u"/"_s);
    r.HTTPver = u"HTTP/1.1"_s;
    const QList<QByteArray> bodies = { "a\nb\r\nc", QByteArray("x\r\n\x00\xff\ry", 7) };
    for (const QByteArray& body : bodies) {
        r.Body.setContents(body);
        const QString path = dir.filePath(u"body.phr"_s);
        ASSERT_TRUE(SaveRequestFile(r, path));
        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(PELORIN_BINARY),
                      { u"--data-dir"_s, dataDir, u"--send"_s, path });
        ASSERT_TRUE(finished.wait(60000)) << "pelorin did not finish";
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(server.received().endsWith(QByteArray("\r\n\r\n" + body)));
        EXPECT_TRUE(server.received().contains(
            QByteArray("\r\nContent-length: " + QByteArray::number(body.size()) + "\r\n")));
    }
}

TEST_F(HeadlessRunTest, ExitStatusTellsFailureAndBadInput)
{
    HTTPRequest refused;
    refused.Server = u"127.0.0.1"_s;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    refused.Port = QString::number(probe.serverPort());
    probe.close();
    refused.setMethod(u"GET"_s);
    refused.setURL(u"/"_s);
    refused.HTTPver = u"HTTP/1.1"_s;
    const QString refusedFile = dir.filePath(u"refused.phr"_s);
    ASSERT_TRUE(SaveRequestFile(refused, refusedFile));
    RunResult r = run({ u"--send"_s, refusedFile });
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(
        u"SocketX_Close(): The requested connection has been refused by the remote host."_s));

    // Bad input sends nothing at all, not even the good file before it.
    const int logged = nginx->accessLog().size();
    const QString good = requestFile(u"/index.html"_s);
    QFile broken(dir.filePath(u"broken.phr"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<request><host>x</host>");
    broken.close();
    for (const QStringList& args :
         { QStringList { u"--send"_s, good, dir.filePath(u"missing.phr"_s) },
           QStringList { u"--send"_s, good, broken.fileName() },
           QStringList { u"--send"_s, good, u"--no-such-option"_s } }) {
        r = run(args);
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count(u'\n'), r.err.contains(u"Try 'pelorin --help'"_s) ? 2 : 1)
            << r.err.toStdString();
    }
    EXPECT_EQ(nginx->accessLog().size(), logged);

    r = run({ u"--version"_s });
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("Pelorin HTTP User-Agent "));
}

TEST_F(HeadlessRunTest, TimeLimitsFailTheirFileAndTheRestStillRuns)
{
    // Not accepting is enough: the kernel completes the connection, and nothing answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString tls = silentFile(silent.serverPort(), true, u"silent-tls"_s);
    const QString plain = silentFile(silent.serverPort(), false, u"silent"_s);
    const RunResult r = run({ u"--send"_s, tls, plain, requestFile(u"/index.html"_s),
                              u"--connect-timeout"_s, u"0.5"_s, u"--max-time"_s, u"1"_s });
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"ERROR: Connect timeout: no connection after 500 ms"_s));
    EXPECT_TRUE(r.err.contains(u"pelorin: --connect-timeout reached: "_s + tls));
    EXPECT_TRUE(r.err.contains(u"ERROR: Maximum time: the exchange took longer than 1000 ms"_s));
    EXPECT_TRUE(r.err.contains(u"pelorin: --max-time reached: "_s + plain));
    EXPECT_EQ(r.out.count("HTTP/1.1 200 OK"), 1);
}

// The partial responses of a reset and of an exchange stopped by --max-time carry cookies;
// only the completed exchange after them stores any, or a history entry.
TEST_F(HeadlessRunTest, CutShortExchangesStoreNothing)
{
    TestServer reset;
    TestServer slow;
    ASSERT_TRUE(reset.listen() && slow.listen());
    const QByteArray head = "HTTP/1.1 200 OK\r\nSet-Cookie: %1=1; Max-Age=600\r\n"
                            "Content-Length: 100\r\n\r\npart";
    reset.setResponse({ QByteArray(head).replace("%1", "reset") }, TestServer::Ending::Reset);
    slow.setResponse({ QByteArray(head).replace("%1", "slow") }, TestServer::Ending::StaySilent);
    const QString slowFile = silentFile(slow.port(), false, u"slow"_s);

    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(PELORIN_BINARY),
                  { u"--data-dir"_s, dataDir, u"--send"_s,
                    silentFile(reset.port(), false, u"reset"_s), slowFile,
                    requestFile(u"/cookies"_s), u"--max-time"_s, u"1"_s });
    ASSERT_TRUE(finished.wait(60000)) << "pelorin did not finish";
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(
        u"\nERROR: SocketX_Close(): The current socket connection has been reset.\n"_s))
        << err.toStdString();
    EXPECT_TRUE(err.contains(u"pelorin: --max-time reached: "_s + slowFile)) << err.toStdString();
    // The raw bytes are shown all the same.
    EXPECT_EQ(process.readAllStandardOutput().count("Content-Length: 100\r\n\r\npart"), 2);

    const QByteArray saved = userData();
    EXPECT_TRUE(saved.contains("name=\"persist\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("<url>/cookies</url>")) << saved.constData();
    for (const TestServer* server : { &reset, &slow })
        EXPECT_FALSE(saved.contains(QByteArray("port=\"" + server->portText().toUtf8() + '"')))
            << saved.constData();
    EXPECT_FALSE(saved.contains("name=\"reset\"")) << saved.constData();
    EXPECT_FALSE(saved.contains("name=\"slow\"")) << saved.constData();
}

TEST_F(HeadlessRunTest, SigtermEndsCleanlyAndKeepsCompletedExchanges)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QProcess process;
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(PELORIN_BINARY),
                  { u"--data-dir"_s, dataDir, u"--send"_s, requestFile(u"/cookies"_s),
                    silentFile(silent.serverPort(), false, u"silent"_s) });
    QByteArray err;
    while (err.count("Sending request...") < 2 && process.waitForReadyRead(30000))
        err += process.readAllStandardError();
    ASSERT_EQ(err.count("Sending request..."), 2) << err.constData();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 128 + 15);
    EXPECT_TRUE(err.contains("User cancelled action")) << err.constData();
    EXPECT_TRUE(err.endsWith("pelorin: stopped by SIGTERM\n")) << err.constData();
    EXPECT_TRUE(userData().contains("name=\"persist\""));
    EXPECT_TRUE(userData().contains("<url>/cookies</url>"));
}

TEST_F(HeadlessRunTest, AFailedSaveIsToldAndFailsTheRun)
{
    RunResult r = run({ u"--send"_s, requestFile(u"/index.html"_s) });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray before = userData();

    // A full disk: no file may grow past 100 bytes, and the write fails instead of killing.
    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit limit { 100, 100 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    process.start(QStringLiteral(PELORIN_BINARY),
                  { u"--data-dir"_s, dataDir, u"--send"_s, requestFile(u"/other.html"_s) });
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("HTTP/1.1 404"));
    EXPECT_TRUE(err.contains(u"Cookies and history could not be saved to "_s + dataDir
                             + u"/pelorinuser.xml:"_s))
        << err.toStdString();
    EXPECT_EQ(userData(), before);
}

TEST_F(HeadlessRunTest, KeepAliveReusesOneConnectionForFilesToOnePlace)
{
    const QString chunked = requestFile(u"/chunked/text.txt"_s);
    const QString place = u"127.0.0.1:"_s + QString::number(nginx->port());
    const RunResult r = run({ u"--send"_s, chunked, requestFile(u"/target.html"_s),
                              requestFile(u"/target.html"_s, true),
                              requestFile(u"/target.html"_s, true), chunked, u"--keep-alive"_s });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("HTTP/1.1 200 OK\r\n"), 5);
    // The chunked response ended at its last chunk, not at a close.
    EXPECT_TRUE(r.out.contains("\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(r.out.contains(QByteArray(nginx->file(u"/target.html"_s) + "HTTP/1.1 200 OK\r\n")));
    const QStringList log = r.err.split(u'\n');
    EXPECT_TRUE(log.contains(u"Reusing connection to "_s + place + u" (request 2 on it)"_s))
        << r.err.toStdString();
    // The TLS file goes elsewhere and replaces the kept connection.
    const QString tlsPlace = u"localhost:"_s + QString::number(nginx->tlsPort());
    EXPECT_TRUE(log.contains(u"Connecting to "_s + tlsPlace));
    EXPECT_TRUE(log.contains(u"Reusing connection to "_s + tlsPlace + u" (request 2 on it)"_s));
    EXPECT_EQ(log.count(u"Connecting to "_s + place), 2);
    EXPECT_TRUE(nginx->accessLog().last().contains(u"\"GET /chunked/text.txt HTTP/1.1\" 200"_s));

    EXPECT_EQ(run({ u"--keep-alive"_s }).status, 2);
}

// Pipelined files share one connection and their responses come out whole, in order; a
// parallel run sends one file N times at once and writes each response out in turn.
TEST_F(HeadlessRunTest, PipelineAndParallelWriteEveryResponseInOrder)
{
    const QString target = requestFile(u"/target.html"_s);
    const QByteArray page = nginx->file(u"/target.html"_s);
    RunResult r = run(
        { u"--send"_s, requestFile(u"/chunked/text.txt"_s), target, target, u"--pipeline"_s });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("HTTP/1.1 200 OK\r\n"), 3);
    EXPECT_TRUE(r.out.contains("\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(r.out.endsWith(page));
    EXPECT_TRUE(r.err.contains(u"Sending 3 requests pipelined"_s)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"Response 3 of 3 complete (status 200"_s));

    r = run({ u"--send"_s, target, u"--parallel"_s, u"4"_s });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("HTTP/1.1 200 OK\r\n"), 4);
    EXPECT_EQ(r.out.count(page), 4);
    EXPECT_TRUE(r.err.contains(u"Released the last bytes of 4 requests within "_s))
        << r.err.toStdString();

    // Over TLS too, the test certificate reported and taken as a single exchange takes it.
    const QString secure = requestFile(u"/target.html"_s, true);
    r = run({ u"--send"_s, secure, secure, u"--pipeline"_s });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(page), 2);

    EXPECT_EQ(run({ u"--send"_s, target, u"--parallel"_s, u"0"_s }).status, 2);
    EXPECT_EQ(run({ u"--send"_s, target, u"--pipeline"_s, u"--keep-alive"_s }).status, 2);
}

TEST_F(HeadlessRunTest, CaFileMakesTheChainTrustedAndAnUnusableCertificateIsBadInput)
{
    const QString file = requestFile(u"/target.html"_s, true);
    const RunResult untrusted = run({ u"--send"_s, file });
    ASSERT_EQ(untrusted.status, 0) << untrusted.err.toStdString();
    EXPECT_TRUE(untrusted.err.contains(u"!!Certificate Error!!"_s));

    const QString ca = TestServer::certificateDir() + u"/ca.pem"_s;
    const RunResult trusted = run({ u"--send"_s, file, u"--cacert"_s, ca });
    ASSERT_EQ(trusted.status, 0) << trusted.err.toStdString();
    EXPECT_TRUE(trusted.err.contains(u"<Subject:> "_s));
    EXPECT_FALSE(trusted.err.contains(u"!!Certificate Error!!"_s)) << trusted.err.toStdString();

    // A certificate without its key: nothing is sent.
    const RunResult noKey = run({ u"--send"_s, file, u"--cert"_s, ca });
    EXPECT_EQ(noKey.status, 2);
    EXPECT_TRUE(noKey.err.contains(u"pelorin: No private key in "_s + ca))
        << noKey.err.toStdString();
    EXPECT_TRUE(noKey.out.isEmpty());
}

// --proxy routes the run through tinyproxy (plain in absolute form, TLS through CONNECT) and
// --noproxy exempts a host, as with curl.
TEST_F(HeadlessRunTest, ProxyOptionsRouteTheRun)
{
    if (const QString why = ProxyProcess::missing(ProxyProcess::Program::Tinyproxy); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    ProxyProcess tinyproxy(ProxyProcess::Program::Tinyproxy);
    ASSERT_TRUE(tinyproxy.start(u"dev"_s, u"s3cret"_s)) << qPrintable(tinyproxy.error());
    const QString shown = u"http://127.0.0.1:"_s + QString::number(tinyproxy.port());
    const QString proxy = u"http://dev:s3cret@127.0.0.1:"_s + QString::number(tinyproxy.port());

    RunResult r = runServing({ u"--send"_s, requestFile(u"/index.html"_s),
                               requestFile(u"/index.html"_s, true), u"--proxy"_s, proxy });
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("HTTP/1.1 200 OK\r\n"), 2);
    EXPECT_EQ(r.err.count(u"\nUsing proxy "_s + shown + u" (setting)\n"_s), 2)
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"\nProxy answered CONNECT:\r\nHTTP/1.0 200"_s))
        << r.err.toStdString();

    r = runServing({ u"--send"_s, requestFile(u"/index.html"_s), u"--proxy"_s, proxy,
                     u"--noproxy"_s, u"localhost, 127.0.0.0/8"_s });
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"\nNo proxy (bypass list matches 127.0.0.1)\n"_s))
        << r.err.toStdString();

    EXPECT_EQ(run({ u"--send"_s, requestFile(u"/"_s), u"--proxy"_s, u"ftp://x:1"_s }).status, 2);
}

// --pipeline and --parallel take the proxy --send takes: plain requests in absolute form, TLS
// through a CONNECT tunnel per connection.
TEST_F(HeadlessRunTest, SequencesGoThroughTheProxy)
{
    if (const QString why = ProxyProcess::missing(ProxyProcess::Program::Tinyproxy); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    ProxyProcess tinyproxy(ProxyProcess::Program::Tinyproxy);
    ASSERT_TRUE(tinyproxy.start()) << qPrintable(tinyproxy.error());
    const QString proxy = u"http://127.0.0.1:"_s + QString::number(tinyproxy.port());
    const QString using_ = u"Using proxy "_s + proxy + u" (setting)\n"_s;
    const QByteArray page = nginx->file(u"/target.html"_s);

    const QString plain = requestFile(u"/target.html"_s);
    RunResult r = runServing({ u"--send"_s, plain, u"--parallel"_s, u"3"_s, u"--proxy"_s, proxy });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(page), 3);
    EXPECT_EQ(r.err.count(using_), 3) << r.err.toStdString();

    const QString secure = requestFile(u"/target.html"_s, true);
    r = runServing({ u"--send"_s, secure, secure, u"--pipeline"_s, u"--proxy"_s, proxy });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(page), 2);
    EXPECT_EQ(r.err.count(using_), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"Proxy answered CONNECT:\r\nHTTP/1.0 200"_s))
        << r.err.toStdString();

    r = runServing({ u"--send"_s, secure, u"--parallel"_s, u"2"_s, u"--proxy"_s, proxy });
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(page), 2);
    EXPECT_EQ(r.err.count(u"Proxy answered CONNECT:"_s), 2) << r.err.toStdString();

    // What the proxy receives, seen by a stand-in: both pipelined requests in absolute form.
    TestServer standIn;
    ASSERT_TRUE(standIn.listen()) << qPrintable(standIn.error());
    standIn.setResponse({ "HTTP/1.1 204 No Content\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n" });
    r = runServing({ u"--send"_s, plain, plain, u"--pipeline"_s, u"--proxy"_s,
                     standIn.portText().prepend(u"127.0.0.1:"_s) });
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray absolute = "GET http://127.0.0.1:"_ba + QByteArray::number(nginx->port())
        + "/target.html HTTP/1.1\r\n";
    EXPECT_EQ(standIn.received().count(absolute), 2) << standIn.received().constData();
}

// A proxy that wants credentials fails the file: its answer is shown, but nothing of it (here a
// cookie) is stored.
TEST_F(HeadlessRunTest, ProxyRefusalStoresNothing)
{
    TestServer proxy;
    ASSERT_TRUE(proxy.listen()) << qPrintable(proxy.error());
    const QByteArray answer = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                              "Set-Cookie: p=1; Max-Age=600\r\nContent-Length: 0\r\n\r\n";
    proxy.setResponse({ answer });
    const RunResult r = runServing({ u"--send"_s, requestFile(u"/index.html"_s), u"--proxy"_s,
                                     proxy.portText().prepend(u"127.0.0.1:"_s) });
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, answer);
    EXPECT_TRUE(proxy.received().startsWith("GET http://127.0.0.1:"));
    EXPECT_TRUE(r.err.contains(
        u"ERROR: The proxy wants credentials: HTTP/1.1 407 Proxy Authentication Required"_s))
        << r.err.toStdString();
    EXPECT_FALSE(userData().contains("name=\"p\"")) << userData().constData();
}
