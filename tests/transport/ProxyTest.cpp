#include "message/HTTPRequest.h"
#include "support/ProxyProcess.h"
#include "support/TestServer.h"
#include "transport/Exchange.h"
#include "transport/ProxyTunnel.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 15000;
const QByteArray kResponse = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"_ba;

HTTPRequest makeRequest(const QString& server, const QString& port, bool secure)
{
    HTTPRequest request;
    request.Secure = secure;
    request.Server = server;
    request.Port = port;
    request.setMethod(u"GET"_s);
    request.setURL(u"/a"_s);
    request.HTTPver = u"HTTP/1.1"_s;
    request.Header = u"Host: "_s + server + u"\r\nConnection: close"_s;
    return request;
}

struct Outcome
{
    QByteArray bytes; // everything delivered as the response
    QString error; // the failure's message; empty when the exchange completed
    QString subject; // of the certificate reported
};

// Sends request through proxyUrl as the send pipeline does, to its end.
Outcome sendThrough(const QString& proxyUrl, HTTPRequest& request, Exchange& exchange)
{
    ProxyChoice choice;
    const Result chosen
        = ChooseProxy({ ProxySetting::Mode::Url, proxyUrl, QString() }, request, {}, choice);
    EXPECT_TRUE(chosen) << qPrintable(chosen.text);
    ApplyProxyToRequest(choice, request);
    exchange.setProxy(choice);
    QSignalSpy data(&exchange, &Exchange::DataArrived);
    QSignalSpy done(&exchange, &Exchange::Done);
    QSignalSpy error(&exchange, &Exchange::ErrorOccured);
    QSignalSpy info(&exchange, &Exchange::Info);
    exchange.Execute(request);
    Outcome outcome;
    if (!QTest::qWaitFor([&] { return !done.isEmpty() || !error.isEmpty(); }, kTimeoutMs))
        outcome.error = u"timed out"_s;
    else if (!error.isEmpty())
        outcome.error = error.at(0).at(0).toString();
    for (const QList<QVariant>& args : data)
        outcome.bytes += args.at(0).toByteArray();
    if (!info.isEmpty()) {
        const QString text = info.at(0).at(0).toString();
        const qsizetype at = text.indexOf(u"<Subject:> "_s);
        outcome.subject = text.mid(at + 11, text.indexOf(u'\r', at) - at - 11);
    }
    return outcome;
}

bool logHas(const Exchange& exchange, const QString& start)
{
    const QStringList& log = exchange.logLines();
    return std::any_of(log.cbegin(), log.cend(),
                       [&](const QString& line) { return line.startsWith(u' ' + start); });
}

} // namespace

// What goes to an HTTP proxy, byte for byte: the absolute form (no port when it is 80) with
// Proxy-Authorization, and for TLS the CONNECT request, whose refusal is shown and fails.
TEST(ProxyTest, ExactBytesToAnHttpProxy)
{
    TestServer proxy;
    ASSERT_TRUE(proxy.listen()) << qPrintable(proxy.error());
    const QString url = u"http://u%40x:p%3Aw@127.0.0.1:"_s + proxy.portText();
    Exchange exchange;

    for (const auto& [port, target] : { std::pair { u"8080"_s, "http://example.test:8080/a"_ba },
                                        std::pair { u"80"_s, "http://example.test/a"_ba } }) {
        proxy.setResponse({ kResponse });
        HTTPRequest request = makeRequest(u"example.test"_s, port, false);
        const Outcome outcome = sendThrough(url, request, exchange);
        EXPECT_TRUE(outcome.error.isEmpty()) << qPrintable(outcome.error);
        EXPECT_EQ(outcome.bytes, kResponse);
        const QByteArray expected = "GET " + target
            + " HTTP/1.1\r\nHost: example.test\r\nConnection: close\r\n"
              "Proxy-Authorization: Basic dUB4OnA6dw==\r\n\r\n";
        EXPECT_EQ(proxy.received(), expected);
        EXPECT_EQ(request.HeadBytes(), expected);
        EXPECT_TRUE(
            logHas(exchange, u"Using proxy http://127.0.0.1:%1 (setting)"_s.arg(proxy.portText())));
    }

    const QByteArray refusal = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"_ba;
    proxy.setResponse({ refusal });
    HTTPRequest secure = makeRequest(u"localhost"_s, u"8443"_s, true);
    const Outcome outcome = sendThrough(url, secure, exchange);
    EXPECT_EQ(proxy.received(),
              "CONNECT localhost:8443 HTTP/1.1\r\nHost: localhost:8443\r\n"
              "Proxy-Authorization: Basic dUB4OnA6dw==\r\n\r\n");
    // The request itself keeps its origin form: it goes inside the tunnel.
    EXPECT_TRUE(secure.HeadBytes().startsWith("GET /a HTTP/1.1\r\n"));
    EXPECT_EQ(outcome.bytes, refusal);
    EXPECT_EQ(outcome.error,
              u"The proxy refused the tunnel to localhost:8443: HTTP/1.1 502 Bad Gateway"_s);
    EXPECT_TRUE(logHas(exchange, u"CONNECT request to proxy"_s));
    EXPECT_TRUE(logHas(exchange, u"Proxy answered CONNECT:\r\nHTTP/1.1 502 Bad Gateway"_s));
}

// A proxy that refuses the connection, or closes it before answering CONNECT, fails the
// exchange with a line naming the proxy.
TEST(ProxyTest, UnreachableOrSilentProxyFails)
{
    Exchange exchange;
    HTTPRequest plain = makeRequest(u"example.test"_s, u"80"_s, false);
    const QString refused = u"http://127.0.0.1:"_s + QString::number(TestServer::refusedPort());
    EXPECT_FALSE(sendThrough(refused, plain, exchange).error.isEmpty());
    EXPECT_TRUE(logHas(exchange, u"Could not get through proxy "_s + refused + u": "_s));

    TestServer proxy; // closes once the CONNECT request is in, without answering
    ASSERT_TRUE(proxy.listen()) << qPrintable(proxy.error());
    HTTPRequest secure = makeRequest(u"localhost"_s, u"443"_s, true);
    EXPECT_FALSE(sendThrough(u"127.0.0.1:"_s + proxy.portText(), secure, exchange).error.isEmpty());
    EXPECT_TRUE(logHas(exchange,
                       u"Could not get through proxy http://127.0.0.1:%1: the proxy "
                       "closed the connection before answering CONNECT"_s.arg(proxy.portText())));
}

// Through a real tinyproxy, with and without credentials: plain requests in absolute form and
// TLS through CONNECT reach the server, the certificate reported being the server's; a missing
// or wrong password fails with the proxy's answer shown.
TEST(ProxyTest, ThroughTinyproxy)
{
    if (const QString why = ProxyProcess::missing(ProxyProcess::Program::Tinyproxy); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    TestServer plainServer;
    TestServer tlsServer(TestServer::Mode::Tls);
    ASSERT_TRUE(plainServer.listen()) << qPrintable(plainServer.error());
    ASSERT_TRUE(tlsServer.listen()) << qPrintable(tlsServer.error());
    for (const QString& user : { QString(), u"dev"_s }) {
        ProxyProcess tinyproxy(ProxyProcess::Program::Tinyproxy);
        ASSERT_TRUE(tinyproxy.start(user, u"s3cret"_s)) << qPrintable(tinyproxy.error());
        const QString address = u"127.0.0.1:"_s + QString::number(tinyproxy.port());
        const QString url
            = user.isEmpty() ? u"http://"_s + address : u"http://dev:s3cret@"_s + address;
        Exchange exchange;

        plainServer.setResponse({ kResponse });
        HTTPRequest plain = makeRequest(u"127.0.0.1"_s, plainServer.portText(), false);
        Outcome outcome = sendThrough(url, plain, exchange);
        EXPECT_TRUE(outcome.error.isEmpty()) << qPrintable(outcome.error);
        EXPECT_EQ(outcome.bytes, kResponse);
        // tinyproxy passes it on in origin form, naming the port in Host.
        EXPECT_TRUE(plainServer.received().startsWith(QByteArray(
            "GET /a HTTP/1.1\r\nHost: 127.0.0.1:" + plainServer.portText().toUtf8() + "\r\n")))
            << plainServer.received().constData();

        tlsServer.setResponse({ kResponse });
        HTTPRequest secure = makeRequest(u"localhost"_s, tlsServer.portText(), true);
        outcome = sendThrough(url, secure, exchange);
        EXPECT_TRUE(outcome.error.isEmpty()) << qPrintable(outcome.error);
        EXPECT_EQ(outcome.bytes, kResponse);
        EXPECT_EQ(outcome.subject, u"CN=localhost, O=Pelorin Tests"_s);
        EXPECT_EQ(tlsServer.received(), secure.HeadBytes());
        EXPECT_TRUE(logHas(exchange, u"Proxy answered CONNECT:\r\nHTTP/1.0 200"_s));

        if (user.isEmpty())
            continue;
        // Without credentials tinyproxy answers 407; with a wrong password it answers 401.
        outcome = sendThrough(u"http://"_s + address, plain, exchange);
        EXPECT_TRUE(outcome.bytes.startsWith("HTTP/1.0 407 Proxy Authentication Required\r\n"));
        EXPECT_EQ(outcome.error,
                  u"The proxy wants credentials: HTTP/1.0 407 Proxy Authentication Required"_s);
        outcome = sendThrough(u"http://dev:wrong@"_s + address, secure, exchange);
        EXPECT_TRUE(outcome.bytes.startsWith("HTTP/1.0 401 Unauthorized\r\n"));
        EXPECT_TRUE(outcome.error.startsWith(u"The proxy refused the tunnel to localhost:"_s))
            << qPrintable(outcome.error);
    }
}

// microsocks with both ways of resolving: socks5h hands it the name, socks5 the address looked
// up here; TLS still checks the name typed.
TEST(ProxyTest, ThroughMicrosocks)
{
    if (const QString why = ProxyProcess::missing(ProxyProcess::Program::Microsocks);
        !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    TestServer server(TestServer::Mode::Tls);
    ASSERT_TRUE(server.listen()) << qPrintable(server.error());
    ProxyProcess microsocks(ProxyProcess::Program::Microsocks);
    ASSERT_TRUE(microsocks.start(u"dev"_s, u"s3cret"_s)) << qPrintable(microsocks.error());
    const QString address = u"dev:s3cret@127.0.0.1:"_s + QString::number(microsocks.port());
    for (const auto& [scheme, asked] : { std::pair { u"socks5h"_s, u"localhost"_s },
                                         std::pair { u"socks5"_s, u"127.0.0.1"_s } }) {
        Exchange exchange;
        server.setResponse({ kResponse });
        HTTPRequest request = makeRequest(u"localhost"_s, server.portText(), true);
        const Outcome outcome = sendThrough(scheme + u"://"_s + address, request, exchange);
        EXPECT_TRUE(outcome.error.isEmpty()) << qPrintable(outcome.error);
        EXPECT_EQ(outcome.bytes, kResponse);
        EXPECT_EQ(outcome.subject, u"CN=localhost, O=Pelorin Tests"_s);
        EXPECT_TRUE(microsocks.output().contains(asked + u':' + server.portText()))
            << qPrintable(microsocks.output());
    }
    Exchange exchange;
    HTTPRequest request = makeRequest(u"localhost"_s, server.portText(), true);
    const Outcome refused
        = sendThrough(u"socks5h://dev:wrong@127.0.0.1:"_s + QString::number(microsocks.port()),
                      request, exchange);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_TRUE(logHas(exchange, u"Could not get through proxy socks5h://"_s));
}

// --proxy and --noproxy over the saved setting, as curl reads them: no_proxy from the environment
// still applies to --proxy unless --noproxy replaces it; --proxy "" means none.
TEST(ProxyTest, CommandLineOptionsOverTheSavedSetting)
{
    const ProxySetting saved { ProxySetting::Mode::Environment, QString(), QString() };
    const QHash<QString, QString> environment { { u"http_proxy"_s, u"env:1"_s },
                                                { u"NO_PROXY"_s, u"a.test"_s } };
    struct Row
    {
        std::optional<QString> proxy, noProxy;
        QString server;
        bool proxied;
    };
    for (const Row& row : { Row { u"cli:2"_s, std::nullopt, u"a.test"_s, false },
                            Row { u"cli:2"_s, std::nullopt, u"b.test"_s, true },
                            Row { u"cli:2"_s, u""_s, u"a.test"_s, true },
                            Row { u""_s, std::nullopt, u"b.test"_s, false },
                            Row { std::nullopt, u"b.test"_s, u"a.test"_s, true },
                            Row { std::nullopt, u"*"_s, u"a.test"_s, false } }) {
        ProxySetting setting = saved;
        QHash<QString, QString> env = environment;
        ApplyProxyOptions(row.proxy, row.noProxy, setting, env);
        const HTTPRequest request = makeRequest(row.server, u"80"_s, false);
        ProxyChoice choice;
        ASSERT_TRUE(ChooseProxy(setting, request, env, choice));
        EXPECT_EQ(choice.proxy.has_value(), row.proxied)
            << qPrintable(row.proxy.value_or(u"-"_s) + u' ' + row.noProxy.value_or(u"-"_s) + u' '
                          + row.server + u": "_s + choice.reason);
    }
}
