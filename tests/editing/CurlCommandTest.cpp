#include "editing/CurlCommand.h"

#include "editing/BasicAuthorization.h"
#include "message/HTTPRequest.h"
#include "support/TestServer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CurlCommandTest, SplitsWordsLikeAShell)
{
    QStringList words;
    ASSERT_TRUE(SplitShellWords(
        u"a\\ b \"c \\\"d\\\" $x\" 'e''f' $'\\x41\\n\\u00e9' g\\\nh '' \\\r\n i"_s, words));
    EXPECT_EQ(words,
              (QStringList { u"a b"_s, u"c \"d\" $x"_s, u"ef"_s, u"A\né"_s, u"gh"_s, QString(),
                             u"i"_s }));

    const Result unterminated = SplitShellWords(u"curl 'http://x"_s, words);
    EXPECT_FALSE(unterminated);
    EXPECT_FALSE(unterminated.text.isEmpty());

    // Whatever ShellQuote makes, the splitter reads back the same word.
    for (const QString& word : { u"plain"_s, u"it's"_s, u"a b\tc"_s, u"line\r\nnext"_s,
                                 u"$HOME `x` \\ \"q\""_s, QString(), u"caf\u00e9 \x01"_s }) {
        ASSERT_TRUE(SplitShellWords(ShellQuote(word), words)) << qPrintable(word);
        EXPECT_EQ(words, QStringList { word }) << qPrintable(ShellQuote(word));
    }
}

TEST(CurlCommandTest, ReadsCommandsCopiedFromDeveloperTools)
{
    // Chromium's "Copy as cURL (bash)" form.
    CurlRequest chrome
        = ParseCurlCommand(u"curl 'https://api.example.com/v1/items?q=1#top' \\\n"
                           "  -H 'accept: application/json' \\\n"
                           "  -H 'content-type: application/json' \\\n"
                           "  --data-raw $'{\"name\":\"caf\\u00e9\",\"note\":\"it\\'s\"}' \\\n"
                           "  --compressed"_s);
    ASSERT_TRUE(chrome) << qPrintable(chrome.error);
    EXPECT_TRUE(chrome.secure);
    EXPECT_EQ(chrome.server, u"api.example.com"_s);
    EXPECT_EQ(chrome.port, u"443"_s);
    EXPECT_EQ(chrome.url, u"/v1/items?q=1"_s);
    EXPECT_EQ(chrome.method, u"POST"_s);
    EXPECT_EQ(chrome.body, "{\"name\":\"caf\xc3\xa9\",\"note\":\"it's\"}");
    EXPECT_EQ(chrome.headerText(),
              u"accept: application/json\r\ncontent-type: application/json\r\n"
              "Accept-Encoding: deflate, gzip, br"_s);
    EXPECT_TRUE(chrome.unknownOptions.isEmpty());

    // Firefox's form, with a method of its own and a form body.
    CurlRequest firefox
        = ParseCurlCommand(u"curl 'http://h.test:8080/p' -X PUT -H 'User-Agent: Mozilla/5.0' "
                           "-H 'Cookie: a=1; b=2' --data-raw 'x=1'"_s);
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox.method, u"PUT"_s);
    EXPECT_EQ(firefox.port, u"8080"_s);
    EXPECT_EQ(firefox.headers.last(),
              (QPair { u"Content-Type"_s, u"application/x-www-form-urlencoded"_s }));

    // Hand-written: bundled flags, -G, url-encoded data, credentials, IPv6, options we skip.
    CurlRequest hand = ParseCurlCommand(
        u"curl -sSL -u '\u00fc:p' -G --data-urlencode 'q=a b&c' -d x=1 http://[::1]:81/s "
        "-o out.txt --proxy http://p:3128 --http2 -XPATCH -kI"_s);
    ASSERT_TRUE(hand) << qPrintable(hand.error);
    EXPECT_EQ(hand.server, u"[::1]"_s);
    EXPECT_EQ(hand.port, u"81"_s);
    EXPECT_EQ(hand.url, u"/s?q=a%20b%26c&x=1"_s);
    EXPECT_FALSE(hand.hasBody);
    EXPECT_EQ(hand.method, u"PATCH"_s);
    EXPECT_TRUE(hand.insecure);
    EXPECT_EQ(hand.headers.first().second, BasicAuthorizationValue(u"\u00fc"_s, u"p"_s));
    EXPECT_EQ(hand.ignoredOptions, (QStringList { u"-s"_s, u"-S"_s, u"-L"_s, u"-o out.txt"_s }));
    EXPECT_EQ(hand.unknownOptions, QStringList { u"--http2"_s });
    EXPECT_EQ(hand.proxy, u"http://p:3128"_s);

    CurlRequest form = ParseCurlCommand(
        u"curl -F 'name=Ann' -F 'doc=@/tmp/a b.png;type=image/png' https://x.test/up"_s);
    ASSERT_TRUE(form);
    ASSERT_EQ(form.form.size(), 2);
    EXPECT_EQ(form.method, u"POST"_s);
    EXPECT_TRUE(form.form.at(1).isFile);
    EXPECT_EQ(form.form.at(1).value, u"/tmp/a b.png"_s);
    EXPECT_EQ(form.form.at(1).contentType, u"image/png"_s);

    for (const QString& bad : { u"curl -H"_s, u"curl -s"_s, u"curl ftp://x/f"_s, u"wget http://x"_s,
                                u"curl 'http://x"_s, u"curl -d @/nonexistent/file http://x"_s })
        EXPECT_FALSE(ParseCurlCommand(bad)) << qPrintable(bad);
}

// The exported command, run by a real shell and the real curl, puts our bytes on the wire.
TEST(CurlCommandTest, ExportedCommandSendsTheSameBytes)
{
    const QString curl = QStandardPaths::findExecutable(u"curl"_s);
    if (curl.isEmpty())
        GTEST_SKIP() << "curl is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case
    {
        QString method, url, header;
        QByteArray body;
    };
    const QList<Case> cases {
        { u"POST"_s, u"/a/../b?x=1&y=[2]"_s,
          u"Content-type: text/plain\r\nX-Quote: it's \"q\" $HOME"_s,
          "line1\r\nline2\n\ttab 'q' $HOME \xc3\xa9" },
        { u"DELETE"_s, u"/"_s, u"Accept: */*\r\nUser-Agent: Pelorin"_s, {} },
    };
    for (const Case& c : cases) {
        TestServer server;
        ASSERT_TRUE(server.listen()) << qPrintable(server.error());
        server.setResponse({ "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n" });

        HTTPRequest request;
        request.Server = u"127.0.0.1"_s;
        request.Port = server.portText();
        request.HTTPver = u"HTTP/1.1"_s;
        request.setMethod(c.method);
        request.setURL(c.url);
        request.Header = u"Host: 127.0.0.1:"_s + server.portText() + u"\r\n"_s + c.header;
        if (!c.body.isEmpty())
            request.Header += u"\r\nContent-length: "_s + QString::number(c.body.size());
        request.Body.setContents(QString::fromUtf8(c.body));

        CurlExportOptions options;
        if (CurlBodyNeedsFile(request)) {
            options.bodyFile = dir.filePath(u"body.bin"_s);
            QFile file(options.bodyFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.body);
        }
        const QString command = ExportCurlCommand(request, options);

        QProcess process;
        QSignalSpy received(&server, &TestServer::requestReceived);
        process.start(u"bash"_s, { u"-c"_s, command + u" -s -o /dev/null"_s });
        ASSERT_TRUE(received.wait(10000)) << qPrintable(command);
        EXPECT_EQ(server.received(), request.RequestBytes()) << qPrintable(command);
        process.waitForFinished(10000);

        // Read back, the command gives the same request.
        const CurlRequest back = ParseCurlCommand(command, dir.path());
        ASSERT_TRUE(back) << qPrintable(back.error);
        EXPECT_EQ(back.method, request.Method());
        EXPECT_EQ(back.url, request.URL());
        EXPECT_EQ(back.body, c.body);
        EXPECT_EQ(back.headerText(), request.Header);
    }
}

TEST(CurlCommandTest, ClientCertificateOptionsAreReadAndWritten)
{
    const CurlRequest r = ParseCurlCommand(
        u"curl https://h/ --cert 'a\\\\b\\:c.pem:pa:ss' --key k.pem --pass other --cacert ca.pem"_s,
        u"/base"_s);
    ASSERT_TRUE(r) << r.error.toStdString();
    EXPECT_EQ(r.tls.cert, u"/base/a\\b:c.pem"_s);
    // --pass comes later on the line and wins, as in curl.
    EXPECT_EQ(r.tls.passphrase, u"other"_s);
    EXPECT_EQ(r.tls.key, u"/base/k.pem"_s);
    EXPECT_EQ(r.tls.caFile, u"/base/ca.pem"_s);
    EXPECT_TRUE(r.unknownOptions.isEmpty()) << r.unknownOptions.join(u' ').toStdString();

    HTTPRequest request;
    request.Secure = true;
    request.Server = u"h"_s;
    request.Port = u"443"_s;
    request.setMethod(u"GET"_s);
    request.setURL(u"/"_s);
    request.HTTPver = u"HTTP/1.1"_s;
    CurlExportOptions options;
    options.tls = r.tls;
    const CurlRequest back = ParseCurlCommand(ExportCurlCommand(request, options));
    ASSERT_TRUE(back) << back.error.toStdString();
    EXPECT_EQ(back.tls.cert, r.tls.cert);
    EXPECT_EQ(back.tls.passphrase, r.tls.passphrase);
    EXPECT_EQ(back.tls.key, r.tls.key);
    EXPECT_EQ(back.tls.caFile, r.tls.caFile);
}

// -x, -U and --noproxy are read apart from the request (never as its URL) and written back as
// curl takes them.
TEST(CurlCommandTest, ProxyOptionsAreReadAndWritten)
{
    const CurlRequest r = ParseCurlCommand(
        u"curl -x http://gate:3128 -U 'ann:p w@' --noproxy localhost,.lan http://a.test/x"_s);
    ASSERT_TRUE(r) << qPrintable(r.error);
    EXPECT_EQ(r.server, u"a.test"_s);
    EXPECT_EQ(r.url, u"/x"_s);
    EXPECT_TRUE(r.unknownOptions.isEmpty()) << qPrintable(r.unknownOptions.join(u' '));
    EXPECT_EQ(r.proxy, u"http://gate:3128"_s);
    EXPECT_EQ(r.noProxy, u"localhost,.lan"_s);
    EXPECT_EQ(ProxyUrlWithUser(r.proxy, r.proxyUser), u"http://ann:p%20w%40@gate:3128"_s);
    EXPECT_EQ(ProxyUrlWithUser(u"socks5h://old:x@gate"_s, u"new"_s), u"socks5h://new@gate"_s);
    EXPECT_EQ(ParseCurlCommand(u"curl -xgate:1 http://a.test/"_s).proxy, u"gate:1"_s);

    EXPECT_EQ(
        CurlProxyOptions(u"http://gate:3128"_s, u"ann:p w"_s, u""_s),
        (QStringList { u"-x http://gate:3128"_s, u"--proxy-user 'ann:p w'"_s, u"--noproxy ''"_s }));
    EXPECT_TRUE(CurlProxyOptions(QString(), u"ann:x"_s, u"*"_s).isEmpty());
}
